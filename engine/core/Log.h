#pragma once
// Engine log: info, warning and error lines through spdlog, plus a capture sink
// that tests use to assert exact texts.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine::log {

enum class Level { Info, Warning, Error };

void Info(std::string_view text);
void Warning(std::string_view text);
void Error(std::string_view text);

// Silences console output (captures still receive every line). Used by benchmarks.
void SetConsoleEnabled(bool enabled);

struct Line {
  Level level;
  std::string text;
};

// While alive, records every line logged on any thread.
class Capture {
 public:
  Capture();
  ~Capture();
  Capture(const Capture&) = delete;
  Capture& operator=(const Capture&) = delete;

  std::vector<Line> Lines() const;
  std::vector<std::string> Texts() const;
  // True when some line at `level` equals `text` exactly.
  bool Has(Level level, std::string_view text) const;
  // True when some line at any level contains `fragment`.
  bool Contains(std::string_view fragment) const;
  std::size_t Count(Level level) const;
  void Clear();

 private:
  struct Impl;
  std::shared_ptr<Impl> impl_;
};

}  // namespace engine::log
