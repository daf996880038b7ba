#include "render/vector_font.h"

#include <cstring>

#include "data/glyphs.h"

using platform::Matrix;

namespace {
constexpr uint32_t kGlyphBytes = sizeof(glyphVertices);  // 2520
constexpr int32_t kLineCapacity = sizeof(MessageLine::text);
// The line is typed out from counter 3 and taken away once it passes this.
constexpr int32_t kLastMessageCounter = 60;
}  // namespace

VectorFont::VectorFont(platform::Device* onDevice)
    : device(onDevice), vertexBuffer(onDevice->CreateVertexBuffer(kGlyphBytes, platform::FVF_XYZ)) {
    void* data = nullptr;
    // The buffer is made for the table, so the lock cannot fall short; the
    // check only keeps a failed lock from writing through nothing.
    if (vertexBuffer->Lock(0, kGlyphBytes, &data) && data != nullptr) {
        std::memcpy(data, glyphVertices, kGlyphBytes);
        vertexBuffer->Unlock();
    }
}

void VectorFont::DrawString(const char* text, int32_t length, float x, float y, float scale) {
    // Text lives in its own space in front of a fixed eye: at z = 400 the
    // quarter-turn field of view shows x and y from -400 to 400.
    device->SetTransform(platform::TransformState::View,
                         platform::MatrixLookAtLH({0, 0, 0}, {0, 0, 1}, {0, 1, 0}));
    device->SetTransform(platform::TransformState::Projection,
                         platform::MatrixPerspectiveFovLH(1.5707964f, 1.0f, 1.0f, 5000.0f));
    device->SetStreamSource(0, vertexBuffer.get(), 0, 12);
    // Text is drawn over everything.
    device->SetRenderState(platform::RenderState::ZEnable, 0);
    for (int32_t i = 0; i < length; ++i) {
        const Matrix world = platform::MatrixMultiply(
            platform::MatrixMultiply(platform::MatrixScaling(scale, scale, scale),
                                     platform::MatrixRotationY(0)),
            platform::MatrixTranslation(x + 5.0f * static_cast<float>(i) * scale, y, 400.0f));
        device->SetTransform(platform::TransformState::World, world);

        const auto ch = static_cast<int8_t>(text[i]);
        int32_t first = -1;
        if (ch >= 'A' && ch <= 'Z')
            first = GLYPH_POINTS * (ch - 'A');
        else if (ch == '.')
            first = GLYPH_FULL_STOP;
        else if (ch == ',')
            first = GLYPH_COMMA;
        else if (ch == '!')
            first = GLYPH_EXCLAMATION;
        else if (ch == '?')
            first = GLYPH_QUESTION;
        // Anything else (spaces, digits, lower case) only takes up its place.
        if (first >= 0)
            device->DrawPrimitive(platform::PrimitiveType::LineStrip, static_cast<uint32_t>(first),
                                  GLYPH_POINTS - 1);
    }
    device->SetRenderState(platform::RenderState::ZEnable, 1);
}

// Called by the frame when the guide speaks (before that frame's line is
// drawn); a new message replaces the one on screen at once.
void ShowMessage(MessageLine& line, const char* text, int32_t length, float x, float y,
                 float scale) {
    // The line holds 30 characters: a longer text is cut there.
    if (length > kLineCapacity) length = kLineCapacity;
    if (length < 0) length = 0;
    if (length > 0) std::memcpy(line.text, text, static_cast<size_t>(length));
    line.length = length;
    line.x = x;
    line.y = y;
    line.scale = scale;
    line.counter = 3;
}

// Called by the frame after the titles, once a frame while the counter is
// above 0: types one more character every second frame.
void DrawMessageLine(MessageLine& line, VectorFont& font) {
    int32_t n = line.counter / 2;
    if (n > line.length) n = line.length;
    font.DrawString(line.text, n, line.x, line.y, line.scale);
    line.counter = line.counter + 1;
    if (line.counter > kLastMessageCounter) line.counter = 0;
}
