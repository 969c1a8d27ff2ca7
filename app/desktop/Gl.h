#pragma once
// OpenGL 3.3 core entry points (Mesa exports them; no loader needed) and small helpers.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include <string>

namespace stepfight::desktop {

// Compiles and links a program from vertex and fragment source; 0 (and `error` set) on failure.
GLuint LinkProgram(const char* vertex, const char* fragment, std::string* error);

}  // namespace stepfight::desktop
