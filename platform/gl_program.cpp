/*
 * Turns two shader bodies into one linked GL program. build() drops the previous program, compiles
 * each body behind shaderHeader(), links them and keeps only the program's id; a failed build
 * leaves id_ at 0. A GL context must be current throughout.
 */
#include "platform/gl_program.h"

#include <string>

namespace kr::platform {

const char* shaderHeader() {
    // Asked of the current context at run time. ES fragment shaders have no default float
    // precision, hence the extra lines.
    return epoxy_is_desktop_gl()
               ? "#version 330 core\n"
               : "#version 300 es\nprecision highp float;\nprecision highp int;\n";
}

namespace {

GLuint compile(GLenum type, const char* body, std::string* error) {
    GLuint s = glCreateShader(type);
    const char* parts[] = {shaderHeader(), body};
    // GL joins the two strings in order, so the version line comes first, as GLSL requires.
    glShaderSource(s, 2, parts, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        if (error)
            *error =
                std::string(type == GL_VERTEX_SHADER ? "vertex shader: " : "fragment shader: ") +
                log;
        glDeleteShader(s);
        return 0;
    }
    return s;
}

}  // namespace

bool GlProgram::build(const char* vertexBody, const char* fragmentBody, std::string* error) {
    destroy();
    GLuint vs = compile(GL_VERTEX_SHADER, vertexBody, error);
    if (!vs) return false;
    GLuint fs = compile(GL_FRAGMENT_SHADER, fragmentBody, error);
    if (!fs) {
        glDeleteShader(vs);
        return false;
    }
    id_ = glCreateProgram();
    glAttachShader(id_, vs);
    glAttachShader(id_, fs);
    glLinkProgram(id_);
    // Attached shaders are only marked here; GL frees them along with the program.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(id_, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetProgramInfoLog(id_, sizeof log, nullptr, log);
        if (error) *error = std::string("link: ") + log;
        // Only after the log is read, since this deletes the program holding it.
        destroy();
        return false;
    }
    return true;
}

void GlProgram::destroy() {
    if (id_) glDeleteProgram(id_);
    id_ = 0;
}

}  // namespace kr::platform
