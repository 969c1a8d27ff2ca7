#pragma once
// Engine log: info, warning and error lines through spdlog, plus a capture sink
// that tests use to assert exact texts.
//
// Logging never makes the caller wait on the console: a line goes into a bounded queue that
// one writer thread (started with the first line) drains to standard error. When the queue is
// full the line is dropped and counted, and the writer reports how many were dropped; errors
// have some room of their own past that bound. The queue is written out at exit and before
// the report of an uncaught exception (and by Flush, which any other crash report calls first). Captures receive every line at once, on the caller's
// thread, whatever the queue does.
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

// Waits until every line logged so far is written to the console.
void Flush();
// Lines dropped so far because the queue was full.
std::size_t Dropped();

// Lines the queue holds at most (errors may use kErrorRoom more).
inline constexpr std::size_t kQueueLines = 4096;
inline constexpr std::size_t kErrorRoom = 1024;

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
