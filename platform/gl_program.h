#pragma once
// Shader programs kept to the GLES 3.0 subset: the sources carry no version line, the
// platform prepends "#version 330 core" on desktop GL and "#version 300 es" on phones.
#include <epoxy/gl.h>

#include <string>

namespace kr::platform {

class GlProgram {
  public:
    // Compiles and links; on failure returns false and `error` says why.
    bool build(const char* vertexBody, const char* fragmentBody, std::string* error);
    void destroy();
    GLuint id() const { return id_; }
    GLint uniform(const char* name) const { return glGetUniformLocation(id_, name); }

  private:
    GLuint id_ = 0;
};

// The version and precision lines for the current context.
const char* shaderHeader();

}  // namespace kr::platform
