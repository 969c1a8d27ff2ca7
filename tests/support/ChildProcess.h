#pragma once
// A program run by a test: its standard input is a pipe the test writes to, and every line
// it writes to standard output or standard error is kept, so the test can wait for a marker
// line instead of sleeping. The program is stopped (SIGTERM, then SIGKILL) with the object.
#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace sftest {

class ChildProcess {
 public:
  // Starts `program` with `args` (argv[1..]) and `env` ("NAME=value") added to the test's
  // environment. Throws std::runtime_error when it cannot be started.
  ChildProcess(const std::string& program, const std::vector<std::string>& args,
               const std::vector<std::string>& env = {});
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  void WriteLine(const std::string& line);
  void CloseInput();

  // The first output line (from index `from` on) that `match` accepts, waiting up to `timeout`.
  std::optional<std::string> WaitForLine(const std::function<bool(const std::string&)>& match,
                                         std::chrono::milliseconds timeout = std::chrono::seconds(20),
                                         std::size_t from = 0);
  std::vector<std::string> OutLines() const;
  std::vector<std::string> ErrLines() const;

  // Waits for the program to end by itself; its exit code, or none after `timeout`.
  std::optional<int> Wait(std::chrono::milliseconds timeout = std::chrono::seconds(20));
  // Asks the program to stop (SIGTERM) and waits; its exit code.
  int Stop();
  // Ends the program at once (SIGKILL), for servers whose orderly stop would wait for idle
  // connections to time out.
  void Kill();

 private:
  void Read(int fd, std::vector<std::string>& lines);

  pid_t pid_ = -1;
  int in_ = -1;
  std::optional<int> exit_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> out_, err_;
  std::thread outReader_, errReader_;
};

}  // namespace sftest
