#pragma once
// The browser gives WebGL 2, which is OpenGL ES 3.0: no loader needed.
#include <GLES3/gl3.h>

inline bool epoxy_is_desktop_gl() { return false; }
