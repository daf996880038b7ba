// The executor's programs: the plain one most draws go through, the outlined
// faces' one with its exact, screen-linear and shared-corner variants, and
// the present program where this build has one.
#pragma once

#include <string>

#include "platform/gl/gl_api.h"

namespace platform::gl {

// A linked program and where its uniforms are.
struct ProgramInfo {
    GLuint program = 0;
    GLint world = -1, view = -1, projection = -1;
    GLint toClip = -1;  // world x view x projection in one, where the program has it
};

class Programs {
  public:
    Programs() = default;
    Programs(const Programs&) = delete;
    Programs& operator=(const Programs&) = delete;
    ~Programs();

    // Compiles and links them all, the depth moved in the shaders where
    // `remapDepth` (a context without clip control); false, with the reason
    // in `error`, at the first that fails.
    bool Build(bool remapDepth, std::string* error);

    const ProgramInfo& Plain() const { return plain_; }
    const ProgramInfo& Face() const { return face_; }
    const ProgramInfo& ExactFace() const { return exactFace_; }
    // These two are 0 where this build has none.
    const ProgramInfo& SharedFace() const { return sharedFace_; }
    const ProgramInfo& LinearFace() const { return linearFace_; }
    // The present program (0 where this build has none), handed over to the
    // one that deletes it from now on.
    GLuint TakePresent() {
        const GLuint p = present_.program;
        present_.program = 0;
        return p;
    }

  private:
    bool Link(const std::string& vertexSource, const std::string& fragmentSource, ProgramInfo* out,
              std::string* error);
    // The programs only this build has (gl_desktop.cpp, gl_es.cpp).
    bool BuildOwn(const std::string& header, const std::string& exact, const char* faceVertexShader,
                  const char* faceFragmentShader, std::string* error);

    ProgramInfo plain_, face_, exactFace_, sharedFace_, linearFace_, present_;
};

}  // namespace platform::gl
