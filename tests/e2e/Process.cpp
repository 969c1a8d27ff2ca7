/*
 * Starts child processes with posix_spawn, redirects their output and collects their exit status
 * within a time limit. A one-shot run sends its output to files and is waited for at once. The dev
 * server instead writes to a pipe, from which the constructor reads one JSON line; that line, kept
 * in `ready_`, supplies the addresses the tests use. Stop and the one-shot runs share the same
 * polling wait, which kills a child that outlasts its limit.
 */
#include "tests/e2e/Process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace sftest {
namespace {

// The pointers lead into the strings of `args`, so that vector must stay alive and unchanged until
// the spawn has returned. The closing null marks the end of the list for posix_spawn.
std::vector<char*> Argv(const std::vector<std::string>& args) {
  std::vector<char*> out;
  for (const std::string& a : args) out.push_back(const_cast<char*>(a.c_str()));
  out.push_back(nullptr);
  return out;
}

// Waits for `pid` up to `limit`; its exit status or -1 (then killed).
int WaitFor(int pid, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    int status = 0;
    const int r = ::waitpid(pid, &status, WNOHANG);
    // A child ended by a signal gives 128 plus its number, so SIGTERM (15) gives 143. A Stop that
    // returns 0 thus means the server caught the signal and exited by itself.
    if (r == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (r < 0) return -1;
    if (std::chrono::steady_clock::now() > end) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

}  // namespace

int RunToEnd(const std::vector<std::string>& argv, const std::filesystem::path& logFile, std::chrono::seconds limit) {
  return RunToEnd(argv, logFile, "", limit);
}

int RunToEnd(const std::vector<std::string>& argv, const std::filesystem::path& outFile,
             const std::filesystem::path& errFile, std::chrono::seconds limit) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // Descriptor 1 is already the output file at this point, so stderr shares its file offset and
  // the two streams do not overwrite each other.
  if (errFile.empty()) posix_spawn_file_actions_adddup2(&actions, 1, 2);
  else posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = -1;
  auto args = Argv(argv);
  const int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  return WaitFor(pid, limit);
}

DevServer::DevServer(const std::filesystem::path& dataDir, std::vector<std::string> extraArgs) {
  errFile_ = dataDir.string() + ".stderr";
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
  posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
  posix_spawn_file_actions_addclose(&actions, pipeFds[1]);
  posix_spawn_file_actions_addopen(&actions, 2, errFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // SF_DEVSERVER runs another build of the server (a Release one, for the load figures).
  const char* other = std::getenv("SF_DEVSERVER");
  std::vector<std::string> argv{other && *other ? other : SF_DEVSERVER_EXE, "--port", "0", "--http-port", "0",
                                "--data", dataDir.string()};
  argv.insert(argv.end(), extraArgs.begin(), extraArgs.end());
  auto args = Argv(argv);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeFds[1]);
  out_ = pipeFds[0];
  if (rc != 0) return;
  pid_ = pid;
  // The readiness line, within a generous limit.
  std::string line;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < end) {
    pollfd p{out_, POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0) continue;
    char buffer[1024];
    const ssize_t n = ::read(out_, buffer, sizeof buffer);
    // Zero is end of file. The parent has closed its own write end, so a server that dies at start
    // ends the wait here, not after 30 seconds.
    if (n <= 0) break;
    line.append(buffer, static_cast<std::size_t>(n));
  }
  // Parsing without exceptions turns a cut or missing line into a value that is no object;
  // `ready_` then stays null and Ready() is false.
  const auto parsed = nlohmann::json::parse(line.substr(0, line.find('\n')), nullptr, false);
  if (parsed.is_object() && parsed.value("event", "") == "ready") ready_ = parsed;
}

int DevServer::Stop() {
  // After the first call `pid_` is -1, so the destructor's call does not signal a process that may
  // have taken over the number.
  if (pid_ < 0) return -1;
  ::kill(pid_, SIGTERM);
  const int status = WaitFor(pid_, std::chrono::seconds(20));
  pid_ = -1;
  return status;
}

DevServer::~DevServer() {
  Stop();
  // The pipe is closed after the server has ended, so output during its shutdown does not meet a
  // closed reader.
  if (out_ >= 0) ::close(out_);
}

std::string DevServer::ErrorText() const {
  std::ifstream in(errFile_);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace sftest
