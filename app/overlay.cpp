#include "app/overlay.h"

#include <cstring>

#include "render/vector_font.h"

using platform::Device;
using platform::RenderState;
using platform::TransformState;

namespace {
// Two triangles a little larger than the text space at the font's depth,
// so they cover the whole picture.
constexpr float kShade[18] = {-500, -500, 400, -500, 500, 400, 500, 500,  400,
                              -500, -500, 400, 500,  500, 400, 500, -500, 400};
}  // namespace

Overlay::~Overlay() = default;

bool Overlay::Make() {
    if (device_ || failed_) return device_ != nullptr;
    if (graphics_ != nullptr) device_ = graphics_->CreateDevice(platform::PresentParameters{});
    if (!device_) {
        failed_ = true;
        return false;
    }
    font_ = std::make_unique<VectorFont>(device_.get());
    shade_ = device_->CreateVertexBuffer(sizeof kShade, platform::FVF_XYZ);
    void* data = nullptr;
    if (shade_->Lock(0, sizeof kShade, &data) && data != nullptr) {
        std::memcpy(data, kShade, sizeof kShade);
        shade_->Unlock();
    }
    white_.ambient = {1, 1, 1, 1};
    white_.diffuse = {1, 1, 1, 1};
    black_.ambient = {0, 0, 0, 1};
    black_.diffuse = {0, 0, 0, 0.5f};  // half the picture shows through
    return true;
}

const platform::FrameRecord* Overlay::Build(bool dim, const std::vector<OverlayLine>& lines) {
    if (!Make()) return nullptr;
    Device& d = *device_;
    // No clear: it draws over the picture that is there.
    if (!d.BeginScene()) return nullptr;
    d.SetRenderState(RenderState::Ambient, 0xFFFFFFFFu);
    d.SetRenderState(RenderState::CullMode, platform::CULL_NONE);
    d.SetRenderState(RenderState::FillMode, platform::FILL_SOLID);
    if (dim) {
        d.SetTransform(TransformState::View,
                       platform::MatrixLookAtLH({0, 0, 0}, {0, 0, 1}, {0, 1, 0}));
        d.SetTransform(TransformState::Projection,
                       platform::MatrixPerspectiveFovLH(1.5707964f, 1.0f, 1.0f, 5000.0f));
        d.SetTransform(TransformState::World, platform::MatrixIdentity());
        d.SetRenderState(RenderState::ZEnable, 0);
        d.SetRenderState(RenderState::AlphaBlendEnable, 1);
        d.SetMaterial(&black_);
        d.SetStreamSource(0, shade_.get(), 0, 12);
        d.DrawPrimitive(platform::PrimitiveType::TriangleList, 0, 2);
        d.SetRenderState(RenderState::AlphaBlendEnable, 0);
    }
    d.SetMaterial(&white_);
    for (const OverlayLine& line : lines)
        font_->DrawString(line.text.c_str(), static_cast<int32_t>(line.text.size()), line.x, line.y,
                          line.scale);
    d.EndScene();
    d.Present();
    return &d.LastFrame();
}

std::string VolumeText(int level, bool muted) {
    if (muted) return "MUTED";
    std::string text = "VOLUME ";
    for (int i = 1; i <= 10; ++i) text += level >= i * 10 ? 'I' : '.';
    return text;
}

OverlayLine CentredLine(const std::string& text, float y, float scale) {
    // A character's place is five of the font's units wide, its glyph
    // centred in it half a place to the left of where the place starts.
    const float places = static_cast<float>(text.empty() ? 0 : text.size() - 1);
    return {text, -2.5f * scale * places, y, scale};
}
