// The harness built for Node (the web build's `velmarond-sim-node`): the
// game's arithmetic as the browser's WebAssembly does it, to compare its
// dumps with the native harness's. Node has no OpenGL and no libpng here, so
// --render gl and --screenshot say so and fail, as --video does. The web
// build embeds only the head of the track, which the page fetches later: here
// it is read at start-up from the source tree's resources/, so that --audio
// mixes the same track as the native harness.
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/files/png_image.h"
#include "platform/files/resources.h"
// The stub defines every member of the offscreen context but uses none of
// its fields.
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wunused-private-field"
#include "platform/sdl/offscreen_gl.h"
#pragma clang diagnostic pop
#include "tools/sim/video.h"

namespace platform {

std::unique_ptr<OffscreenGl> OffscreenGl::Create(std::string* error, int) {
    *error = "no OpenGL in the harness under Node";
    return nullptr;
}

OffscreenGl::~OffscreenGl() = default;

bool WritePng(const std::string&, int, int, const uint8_t*, std::string* error) {
    *error = "no PNG writer in the harness under Node";
    return false;
}

}  // namespace platform

struct VideoWriter::State {};
VideoWriter::VideoWriter() = default;
VideoWriter::~VideoWriter() = default;
bool VideoWriter::Open(const std::string&, std::string* error) {
    *error = "no video encoder in the harness under Node";
    return false;
}
bool VideoWriter::AddFrame(const uint8_t*, const int16_t*, size_t) {
    return false;
}
bool VideoWriter::Finish(std::string* error) {
    *error = "no video encoder in the harness under Node";
    return false;
}
int64_t VideoWriter::FramesWritten() const {
    return 0;
}

namespace {

// Each resource that comes later, read from resources/ before main runs; one
// that cannot be read or is not this build's is said on stderr, and the
// harness mixes its silence.
struct ReadLaterResources {
    ReadLaterResources() {
        for (size_t i = 0; const platform::LaterResource* r = platform::LaterResourceAt(i); ++i) {
            std::string file = std::string(VELMAROND_RESOURCES_DIR) + "/";
            for (const char* c = r->name; *c != '\0'; ++c)
                file += static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
            file += ".wav";
            std::ifstream in(file, std::ios::binary);
            const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                             std::istreambuf_iterator<char>()};
            const std::string error = in.bad() || bytes.empty()
                                          ? "cannot be read"
                                          : platform::FillLaterResource(r->name, bytes);
            if (!error.empty())
                std::fprintf(stderr, "velmarond-sim: %s: %s; its silence is mixed\n", file.c_str(),
                             error.c_str());
        }
    }
} const kReadLaterResources;

}  // namespace
