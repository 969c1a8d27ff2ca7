#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>

#include "engine/core/Log.h"

using engine::log::Capture;
using engine::log::Level;

TEST(Log, CaptureSeesLevelsAndExactTexts) {
  Capture capture;
  engine::log::Info("hello");
  engine::log::Warning("careful");
  std::thread([] { engine::log::Error("from a worker"); }).join();
  EXPECT_TRUE(capture.Has(Level::Info, "hello"));
  EXPECT_TRUE(capture.Has(Level::Warning, "careful"));
  EXPECT_TRUE(capture.Has(Level::Error, "from a worker"));
  EXPECT_FALSE(capture.Has(Level::Error, "hello"));
  EXPECT_EQ(capture.Count(Level::Error), 1u);
}

TEST(Log, CaptureEndsWithItsScope) {
  Capture outer;
  { Capture inner; }
  // The inner capture has ended, and its end must not cut off the outer one.
  engine::log::Info("after");
  EXPECT_TRUE(outer.Contains("aft"));
}

namespace {

// Standard error sent into a pipe for the object's life; Take() reads what came so far.
class StderrPipe {
 public:
  StderrPipe() {
    engine::log::Flush();
    if (::pipe(fds_) != 0) throw std::runtime_error("pipe");
    ::fcntl(fds_[0], F_SETFL, O_NONBLOCK);
    saved_ = ::dup(2);
    ::dup2(fds_[1], 2);
  }
  ~StderrPipe() {
    engine::log::Flush();
    ::dup2(saved_, 2);
    ::close(saved_);
    ::close(fds_[0]);
    ::close(fds_[1]);
  }
  std::string Take() {
    std::string text;
    char buf[65536];
    for (ssize_t n; (n = ::read(fds_[0], buf, sizeof buf)) > 0;) text.append(buf, static_cast<std::size_t>(n));
    return text;
  }

 private:
  int fds_[2] = {-1, -1};
  int saved_ = -1;
};

}  // namespace

// A console that takes nothing (a pipe nobody reads) never holds up the logging thread: lines
// past the queue's bound are dropped and counted, errors still have room, and once the console
// reads again the writer says how many were dropped.
TEST(Log, AStuckConsoleDropsAndCountsLinesInsteadOfWaiting) {
  StderrPipe pipe;
  const std::size_t droppedBefore = engine::log::Dropped();
  // The pipe holds 64 KiB; the writer blocks on it, the queue fills behind it.
  const std::string filler(200, 'x');
  const std::size_t lines = engine::log::kQueueLines * 3;
  for (std::size_t i = 0; i < lines; ++i) engine::log::Info(filler);
  engine::log::Error("still said");
  const std::size_t dropped = engine::log::Dropped() - droppedBefore;
  EXPECT_GT(dropped, 0u);
  EXPECT_LT(dropped, lines);

  // Once the console reads again, everything queued comes out, with the count of what was not.
  std::string out;
  std::atomic<bool> flushed{false};
  std::thread reader([&] {
    while (!flushed) {
      out += pipe.Take();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    out += pipe.Take();
  });
  engine::log::Flush();
  flushed = true;
  reader.join();
  EXPECT_NE(out.find("[error] still said"), std::string::npos);
  std::size_t reported = 0;
  const std::string mark = "[warning] log: ";
  for (std::size_t at = out.find(mark); at != std::string::npos; at = out.find(mark, at + 1)) {
    reported += std::stoul(out.substr(at + mark.size()));
    EXPECT_EQ(out.compare(out.find(' ', at + mark.size()), 15, " lines dropped "), 0);
  }
  EXPECT_EQ(reported, dropped);
}

namespace {
bool forkedChild = false;
}  // namespace

// The leak check at the exit of a forked child would count what the parent's other threads
// (absent in the child) hold, for instance the log's writer started by an earlier test.
extern "C" int __lsan_is_turned_off() { return forkedChild ? 1 : 0; }

namespace {

// An exception nothing catches (a thread's function ends with it).
void Throw() {
  std::thread([] { throw std::runtime_error("nobody catches this"); }).join();
}

struct EndCase {
  const char* name;
  void (*end)();
  bool exits;  // with status 0; else killed by the abort after the uncaught exception's report
};

class LogEnd : public ::testing::TestWithParam<EndCase> {};

}  // namespace

// Lines still queued when the process ends are written before it does: at exit, and before the
// report of an uncaught exception.
TEST_P(LogEnd, QueuedLinesAreWrittenFirst) {
  const EndCase& c = GetParam();
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    forkedChild = true;
    ::dup2(fds[1], 2);
    ::close(fds[0]);
    for (int i = 0; i < 500; ++i) engine::log::Info("line " + std::to_string(i));
    engine::log::Error("the last word");
    c.end();
    std::exit(0);
  }
  ::close(fds[1]);
  std::string out;
  char buf[4096];
  for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<std::size_t>(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (c.exits) {
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  } else {
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT);
    EXPECT_NE(out.find("[error] the last word\nterminate called"), std::string::npos) << out;
  }
  EXPECT_NE(out.find("[info] line 499\n[error] the last word\n"), std::string::npos) << out.substr(0, 200);
}

INSTANTIATE_TEST_SUITE_P(Ends, LogEnd,
                         ::testing::Values(EndCase{"Exit", [] { std::exit(0); }, true},
                                           EndCase{"UncaughtException", [] { Throw(); }, false}),
                         [](const auto& info) { return std::string(info.param.name); });
