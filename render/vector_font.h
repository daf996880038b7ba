// The line-strip font and the one on-screen message line.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/draw/graphics.h"

class VectorFont {
  public:
    explicit VectorFont(platform::Device* device);
    // Draws the first `length` characters in text space (z = 400, x and y
    // from -400 to 400), without depth test.
    void DrawString(const char* text, int32_t length, float x, float y, float scale);

    platform::Device* device;
    std::unique_ptr<platform::VertexBuffer> vertexBuffer;
};

struct MessageLine {
    int32_t counter = 0;
    int32_t length = 0;
    char text[30] = {};
    float x = 0, y = 0;
    float scale = 0;
};

void ShowMessage(MessageLine& line, const char* text, int32_t length, float x, float y,
                 float scale);
void DrawMessageLine(MessageLine& line, VectorFont& font);
