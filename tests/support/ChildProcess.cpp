/*
 * Forks a program with its three standard streams on pipes and keeps its output as lines. Two
 * reader threads, one per output stream, append lines under a shared mutex and signal a condition
 * variable, on which WaitForLine sleeps. Wait collects the exit status once and stores it in
 * exit_. Stop, Kill and the destructor check that first, so a process already collected is not
 * signalled again. The input descriptor has no lock, so writing and closing input belong on one
 * thread.
 */
#include "tests/support/ChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

extern char** environ;

namespace sftest {

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& args,
                           const std::vector<std::string>& env) {
  int in[2], out[2], err[2];
  // Close-on-exec keeps the spare pipe ends out of the new program, while the dup2 copies on 0, 1
  // and 2 stay open. Otherwise the child would hold the write end of its own input and never see
  // it end.
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0)
    throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
  // The pointer arrays point into these strings, which must not change until execve. They are
  // built before the fork because allocating in the child of a threaded process can deadlock.
  std::vector<std::string> argvText{program};
  argvText.insert(argvText.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : argvText) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> envText;
  for (char** e = environ; *e; ++e) envText.emplace_back(*e);
  envText.insert(envText.end(), env.begin(), env.end());
  std::vector<char*> envp;
  for (std::string& e : envText) envp.push_back(e.data());
  envp.push_back(nullptr);

  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
  // If execve fails, the child leaves with 127 through _exit, skipping the test program's exit
  // handlers, and Wait reports that code.
  if (pid_ == 0) {
    ::dup2(in[0], 0);
    ::dup2(out[1], 1);
    ::dup2(err[1], 2);
    ::execve(program.c_str(), argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  in_ = in[1];
  // The parent has just closed its copies of the write ends; with them open, these readers would
  // never reach end of file.
  outReader_ = std::thread([this, fd = out[0]] { Read(fd, out_); });
  errReader_ = std::thread([this, fd = err[0]] { Read(fd, err_); });
}

// The child is stopped before the joins because the readers end only when its output closes.
ChildProcess::~ChildProcess() {
  if (!exit_) Stop();
  if (in_ >= 0) ::close(in_);
  if (outReader_.joinable()) outReader_.join();
  if (errReader_.joinable()) errReader_.join();
}

void ChildProcess::Read(int fd, std::vector<std::string>& lines) {
  std::string pending;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    pending.append(buffer, static_cast<std::size_t>(n));
    // A read can end mid-line: "ab\ncd" yields "ab" and leaves "cd" pending for the next read. A
    // last line without a newline is added at end of file.
    for (std::size_t nl; (nl = pending.find('\n')) != std::string::npos;) {
      std::lock_guard lock(mutex_);
      lines.push_back(pending.substr(0, nl));
      pending.erase(0, nl + 1);
      changed_.notify_all();
    }
  }
  std::lock_guard lock(mutex_);
  if (!pending.empty()) lines.push_back(pending);
  changed_.notify_all();
  ::close(fd);
}

// Loops because a pipe may take only part of the text. After CloseInput, or on a write error, it
// returns silently.
void ChildProcess::WriteLine(const std::string& line) {
  const std::string text = line + "\n";
  std::size_t done = 0;
  while (in_ >= 0 && done < text.size()) {
    const ssize_t n = ::write(in_, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
}

void ChildProcess::CloseInput() {
  if (in_ >= 0) ::close(in_);
  in_ = -1;
}

// The mutex is held while match runs, so match must not call back into this object's locking
// methods.
std::optional<std::string> ChildProcess::WaitForLine(const std::function<bool(const std::string&)>& match,
                                                     std::chrono::milliseconds timeout, std::size_t from) {
  std::unique_lock lock(mutex_);
  std::size_t seen = from;
  const auto limit = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    for (; seen < out_.size(); ++seen)
      if (match(out_[seen])) return out_[seen];
    // Lines that arrived just as the wait timed out still get one more scan before giving up.
    if (changed_.wait_until(lock, limit) == std::cv_status::timeout && seen >= out_.size()) return std::nullopt;
  }
}

std::vector<std::string> ChildProcess::OutLines() const {
  std::lock_guard lock(mutex_);
  return out_;
}

std::vector<std::string> ChildProcess::ErrLines() const {
  std::lock_guard lock(mutex_);
  return err_;
}

std::optional<int> ChildProcess::Wait(std::chrono::milliseconds timeout) {
  if (exit_) return exit_;
  const auto limit = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    int status = 0;
    const pid_t done = ::waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      // A death by signal becomes 128 plus its number, as in a shell: SIGTERM (15) gives 143.
      exit_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      return exit_;
    }
    if (std::chrono::steady_clock::now() > limit) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// Can block for up to twenty seconds, ten after each signal, and returns -1 if the process still
// has not been collected.
int ChildProcess::Stop() {
  if (exit_) return *exit_;
  ::kill(pid_, SIGTERM);
  if (std::optional<int> code = Wait(std::chrono::seconds(10))) return *code;
  ::kill(pid_, SIGKILL);
  return Wait(std::chrono::seconds(10)).value_or(-1);
}

}  // namespace sftest

namespace sftest {

void ChildProcess::Kill() {
  if (exit_) return;
  ::kill(pid_, SIGKILL);
  // Collects the killed process, which also sets exit_ and so keeps the destructor from stopping
  // it again.
  Wait(std::chrono::seconds(10));
}

}  // namespace sftest
