#pragma once
// OpenGL 3.3 core entry points (Mesa exports them; no loader needed) and small helpers.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include <string>

#if defined(__SANITIZE_ADDRESS__)
#define SF_LSAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SF_LSAN 1
#endif
#endif
#ifdef SF_LSAN
#include <sanitizer/lsan_interface.h>
#endif

namespace stepfight::desktop {

// The GL and X client libraries keep allocations to the end of the process (and the GL driver
// is unloaded before the leak check can name it). Allocations made inside this scope are not
// reported as leaks in sanitizer builds; the program's own code stays checked.
class DriverAllocations {
 public:
#ifdef SF_LSAN
  DriverAllocations() { __lsan_disable(); }
  ~DriverAllocations() { __lsan_enable(); }
#else
  DriverAllocations() {}  // only marks the scope without the leak checker
#endif
  DriverAllocations(const DriverAllocations&) = delete;
  DriverAllocations& operator=(const DriverAllocations&) = delete;
};

// Compiles and links a program from vertex and fragment source; 0 (and `error` set) on failure.
GLuint LinkProgram(const char* vertex, const char* fragment, std::string* error);

}  // namespace stepfight::desktop
