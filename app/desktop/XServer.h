#pragma once
// A private X server (Xvfb) for window tests and benchmarks on machines without a display:
// started on a free display number it picks itself, stopped with the object.
#include <string>
#include <sys/types.h>

namespace stepfight::desktop {

class XServer {
 public:
  // Starts Xvfb; on failure Display() is empty and Error() says why (e.g. not installed).
  XServer();
  ~XServer();
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;
  // ":N", or "" when the server did not start.
  const std::string& Display() const { return display_; }
  const std::string& Error() const { return error_; }
  // Points DISPLAY at the server and SDL at its X11 and dummy audio drivers.
  void Export() const;

 private:
  pid_t pid_ = 0;
  std::string display_;
  std::string error_;
};

}  // namespace stepfight::desktop
