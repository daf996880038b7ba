// The closing sight: a half-transparent pyramid with climbing rings.
#pragma once

#include "render/game_object.h"

class Pyramid : public GameObject {
  public:
    Pyramid(platform::Device* device, float x, float y, float z, float heading);
    void Update();
    void Draw();

    std::unique_ptr<platform::VertexBuffer> vertexBuffer;
    std::unique_ptr<platform::IndexBuffer> indexBuffer;
};
