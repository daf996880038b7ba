// The OpenGL entry points the executor's parts use: desktop OpenGL 3.3 core,
// or in the browser WebGL 2 with the stand-ins of gl_es.h.
#pragma once

#ifdef __EMSCRIPTEN__
#include "platform/gl/gl_es.h"  // WebGL 2
namespace platform::gl {
constexpr const char* kShaderVersion = "#version 300 es\nprecision highp float;\n";
}
#else
#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>
namespace platform::gl {
constexpr const char* kShaderVersion = "#version 330 core\n";
}
#endif
