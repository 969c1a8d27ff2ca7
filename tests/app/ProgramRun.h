#pragma once
// Runs the real program in a child process (the tests of its command line and modes).
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/support/TempDir.h"

namespace sftest {

struct ProgramRun {
  int code = -1;
  std::string out, err;
};

inline std::string Drain(int fd) {
  std::string text;
  char buf[4096];
  for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) text.append(buf, static_cast<std::size_t>(n));
  ::close(fd);
  return text;
}

// Runs the program with `args` and, in its environment, the `env` settings (an empty value
// unsets the variable); stdout and stderr go to files so that neither pipe can fill. SF_ASSETS
// is the test's, with the service layer in front (TestServices.h), unless `env` sets it.
inline ProgramRun RunProgram(const std::vector<std::string>& args, const sftest::TempDir& dir,
                      const std::vector<std::pair<std::string, std::string>>& env = {}) {
  const std::string outFile = (dir / "out.txt").string(), errFile = (dir / "err.txt").string();
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int out = ::open(outFile.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0600);
    const int err = ::open(errFile.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0600);
    ::dup2(out, 1);
    ::dup2(err, 2);
    for (const auto& [name, value] : env) {
      if (value.empty()) ::unsetenv(name.c_str());
      else ::setenv(name.c_str(), value.c_str(), 1);
    }
    std::vector<char*> argv{const_cast<char*>(SF_STEPFIGHT_EXE)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(SF_STEPFIGHT_EXE, argv.data());
    ::_exit(127);
  }
  ProgramRun run;
  int status = 0;
  ::waitpid(pid, &status, 0);
  run.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  run.out = Drain(::open(outFile.c_str(), O_RDONLY));
  run.err = Drain(::open(errFile.c_str(), O_RDONLY));
  return run;
}

// The lines the program itself wrote to stderr ("stepfight: ..."), apart from its log lines.
inline std::vector<std::string> ProgramLines(const ProgramRun& run) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < run.err.size()) {
    std::size_t end = run.err.find('\n', start);
    if (end == std::string::npos) end = run.err.size();
    const std::string line = run.err.substr(start, end - start);
    if (line.rfind("stepfight: ", 0) == 0) lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

}  // namespace sftest
