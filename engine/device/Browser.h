#pragma once
// Opening a web page in the user's browser. The desktop hands the address to an opener
// program (xdg-open) as its one argument, never through a shell; only http and https
// addresses are opened. Tests install a FakeBrowser (engine/device/FakeDevice.h).
#include <memory>
#include <string>

namespace engine {

class Browser {
 public:
  virtual ~Browser() = default;
  // True when the page was handed on (on the desktop: the opener program started).
  [[nodiscard]] virtual bool Open(const std::string& url) = 0;

  static Browser& Current();
  // nullptr restores the desktop browser.
  static void SetCurrent(std::shared_ptr<Browser> browser);
  [[nodiscard]] static bool OpenURL(const std::string& url) { return Current().Open(url); }

  // An http or https address without white space or control characters.
  static bool IsWebAddress(const std::string& url);
};

class DesktopBrowser : public Browser {
 public:
  explicit DesktopBrowser(std::string program = "xdg-open") : program_(std::move(program)) {}
  // Refuses other addresses with a warning; the opener runs on its own and is reaped
  // when it ends.
  [[nodiscard]] bool Open(const std::string& url) override;

 private:
  std::string program_;
};

}  // namespace engine
