/*
 * Passes each log line to every living capture and then, unless the console is switched off, to a
 * spdlog logger that writes to stderr. One hub, built on first use, holds the capture lists, the
 * logger and the switch, and its mutex guards them all. A capture shares its line list with the
 * hub from construction to destruction, and its queries scan a copy taken under the lock.
 */
#include "engine/core/Log.h"

#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <mutex>

namespace engine::log {
namespace {

struct Hub {
  std::mutex mutex;
  std::vector<std::shared_ptr<std::vector<Line>>> captures;
  std::shared_ptr<spdlog::logger> console;
  bool consoleEnabled = true;

  Hub() {
    console = std::make_shared<spdlog::logger>("engine", std::make_shared<spdlog::sinks::stderr_color_sink_mt>());
    console->set_pattern("[%l] %v");
  }
};

Hub& TheHub() {
  static Hub hub;
  return hub;
}

void Write(Level level, std::string_view text) {
  Hub& hub = TheHub();
  // Held until the console write is done, so lines from several threads reach the captures and the
  // console in the same order.
  std::lock_guard lock(hub.mutex);
  for (auto& c : hub.captures) c->push_back({level, std::string(text)});
  if (!hub.consoleEnabled) return;
  switch (level) {
    // The text goes in as an argument, not as the format, so braces in a message print as they
    // are.
    case Level::Info: hub.console->info("{}", text); break;
    case Level::Warning: hub.console->warn("{}", text); break;
    case Level::Error: hub.console->error("{}", text); break;
  }
}

}  // namespace

void Info(std::string_view text) { Write(Level::Info, text); }
void Warning(std::string_view text) { Write(Level::Warning, text); }
void Error(std::string_view text) { Write(Level::Error, text); }

void SetConsoleEnabled(bool enabled) {
  std::lock_guard lock(TheHub().mutex);
  TheHub().consoleEnabled = enabled;
}

struct Capture::Impl {
  std::shared_ptr<std::vector<Line>> lines = std::make_shared<std::vector<Line>>();
};

Capture::Capture() : impl_(std::make_shared<Impl>()) {
  std::lock_guard lock(TheHub().mutex);
  TheHub().captures.push_back(impl_->lines);
}

Capture::~Capture() {
  Hub& hub = TheHub();
  std::lock_guard lock(hub.mutex);
  // Shared pointers compare by address, so another capture that holds equal lines stays
  // registered.
  std::erase(hub.captures, impl_->lines);
}

std::vector<Line> Capture::Lines() const {
  std::lock_guard lock(TheHub().mutex);
  return *impl_->lines;
}

std::vector<std::string> Capture::Texts() const {
  std::vector<std::string> out;
  for (auto& l : Lines()) out.push_back(l.text);
  return out;
}

bool Capture::Has(Level level, std::string_view text) const {
  // Lines() locks and unlocks the hub itself; calling it with the mutex already held would
  // deadlock, as std::mutex is not recursive.
  auto lines = Lines();
  return std::any_of(lines.begin(), lines.end(), [&](const Line& l) { return l.level == level && l.text == text; });
}

bool Capture::Contains(std::string_view fragment) const {
  auto lines = Lines();
  return std::any_of(lines.begin(), lines.end(), [&](const Line& l) { return l.text.find(fragment) != std::string::npos; });
}

std::size_t Capture::Count(Level level) const {
  auto lines = Lines();
  return static_cast<std::size_t>(std::count_if(lines.begin(), lines.end(), [&](const Line& l) { return l.level == level; }));
}

void Capture::Clear() {
  std::lock_guard lock(TheHub().mutex);
  impl_->lines->clear();
}

}  // namespace engine::log
