// The harness built for Node (the web build's `velmarond-sim-node`): the
// game's arithmetic as the browser's WebAssembly does it, to compare its
// dumps with the native harness's. Node has no OpenGL and no libpng here, so
// --render gl and --screenshot say so and fail.
#include "platform/files/png_image.h"
#include "platform/sdl/offscreen_gl.h"

namespace platform {

std::unique_ptr<OffscreenGl> OffscreenGl::Create(std::string* error) {
    *error = "no OpenGL in the harness under Node";
    return nullptr;
}

OffscreenGl::~OffscreenGl() = default;

bool WritePng(const std::string&, int, int, const uint8_t*, std::string* error) {
    *error = "no PNG writer in the harness under Node";
    return false;
}

}  // namespace platform
