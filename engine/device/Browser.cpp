/*
 * Hands web addresses to an external opener program and keeps the Browser that callers reach
 * through Current. DesktopBrowser::Open first checks the address, then spawns the program and
 * leaves waiting for it to a background thread. The installed browser and its mutex live together
 * in EngineState.
 */
#include "engine/device/Browser.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cctype>
#include <mutex>
#include <thread>

#include "engine/core/EngineState.h"
#include "engine/core/Log.h"

extern char** environ;

namespace engine {

namespace {

// The browser in use: the desktop one until another is installed.
struct BrowserState {
  std::mutex mutex;
  std::shared_ptr<Browser> browser = std::make_shared<DesktopBrowser>();
};
std::mutex& BrowserMutex() { return EngineState::Part<BrowserState>().mutex; }
std::shared_ptr<Browser>& CurrentBrowser() { return EngineState::Part<BrowserState>().browser; }

bool StartsWithNoCase(const std::string& text, const char* prefix) {
  std::size_t i = 0;
  for (; prefix[i]; ++i) {
    if (i >= text.size() || std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  }
  return text.size() > i;
}

}  // namespace

Browser& Browser::Current() {
  std::lock_guard lock(BrowserMutex());
  return *CurrentBrowser();
}

void Browser::SetCurrent(std::shared_ptr<Browser> browser) {
  std::lock_guard lock(BrowserMutex());
  CurrentBrowser() = browser ? std::move(browser) : std::make_shared<DesktopBrowser>();
}

bool Browser::IsWebAddress(const std::string& url) {
  if (!StartsWithNoCase(url, "http://") && !StartsWithNoCase(url, "https://")) return false;
  for (unsigned char c : url) {
    if (c <= 0x20 || c == 0x7f) return false;
  }
  return true;
}

bool DesktopBrowser::Open(const std::string& url) {
  if (!IsWebAddress(url)) {
    log::Warning("Browser: not a web address, not opened");
    return false;
  }
  // argv needs writable char pointers, hence the local copies.
  std::string program = program_;
  std::string argument = url;
  char* argv[] = {program.data(), argument.data(), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0) {
    log::Warning("Browser: cannot start " + program_);
    return false;
  }
  // An ended child stays a zombie until it is waited for; the detached thread does that so Open
  // can return at once. The exit status is not looked at.
  std::thread([pid] {
    int status = 0;
    waitpid(pid, &status, 0);
  }).detach();
  return true;
}

}  // namespace engine
