// Runs the real program: bad flags and a game that cannot start end with one clear line and
// a non-zero exit; a headless run leaves the player's store as the game left it.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/store/Prefs.h"
#include "tests/support/TempDir.h"

namespace {

struct ProgramRun {
  int code = -1;
  std::string out, err;
};

std::string Drain(int fd) {
  std::string text;
  char buf[4096];
  for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) text.append(buf, static_cast<std::size_t>(n));
  ::close(fd);
  return text;
}

// Runs the program with `args`; stdout and stderr go to files so that neither pipe can fill.
ProgramRun RunProgram(const std::vector<std::string>& args, const sftest::TempDir& dir) {
  const std::string outFile = (dir / "out.txt").string(), errFile = (dir / "err.txt").string();
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int out = ::open(outFile.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0600);
    const int err = ::open(errFile.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0600);
    ::dup2(out, 1);
    ::dup2(err, 2);
    ::unsetenv("SF_ASSETS");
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
std::vector<std::string> ProgramLines(const ProgramRun& run) {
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

struct BadRun {
  std::vector<std::string> args;
  int code;
  std::string line;  // the whole of stderr, one line
};

TEST(Program, BadFlagsAndAGameThatCannotStartSayWhyInOneLine) {
  sftest::TempDir dir;
  const std::string prefs = (dir / "prefs.db").string();
  const std::string empty = (dir / "empty").string();
  std::filesystem::create_directories(empty);
  // Tables but no layouts.
  const std::string tablesOnly = (dir / "tables-only").string();
  std::filesystem::create_directories(tablesOnly + "/Pack");
  std::filesystem::copy(std::string(SF_BUILD_ASSETS) + "/Pack", tablesOnly + "/Pack",
                        std::filesystem::copy_options::recursive);

  const BadRun cases[] = {
      {{"--dt", "nan"}, 2, "stepfight: --dt: \"nan\" is not a number (accepted: 0.0001 to 1)"},
      {{"--dt", "1e39"}, 2, "stepfight: --dt: \"1e39\" is out of range (accepted: 0.0001 to 1)"},
      {{"--dt", "1e-60"}, 2, "stepfight: --dt: \"1e-60\" is out of range (accepted: 0.0001 to 1)"},
      {{"--dt=abc"}, 2, "stepfight: --dt: \"abc\" is not a number (accepted: 0.0001 to 1)"},
      {{"--frames", "0x10"}, 2,
       "stepfight: --frames: \"0x10\" is not a whole decimal number (accepted: 1 to 10000000)"},
      {{"--frames", "0"}, 2, "stepfight: --frames: \"0\" is out of range (accepted: 1 to 10000000)"},
      {{"--nope"}, 2, "stepfight: The following argument was not expected: --nope"},
      {{"--assets", (dir / "missing").string(), "--prefs", prefs}, 1,
       "stepfight: cannot start: no asset root (looked in " + (dir / "missing").string() +
           "; set --assets or SF_ASSETS)"},
      {{"--assets", empty, "--prefs", prefs}, 1,
       "stepfight: cannot start: no level tables under the asset roots " + empty +
           " (Pack/ExcelData/*.bytes are made by building the sf_table_files target)"},
  };
  for (const BadRun& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const ProgramRun run = RunProgram(c.args, dir);
    EXPECT_EQ(run.code, c.code) << run.out << run.err;
    EXPECT_EQ(ProgramLines(run), std::vector<std::string>{c.line}) << run.err;
  }
  const ProgramRun noLayout = RunProgram({"--assets", tablesOnly, "--prefs", prefs, "--frames", "2"}, dir);
  EXPECT_EQ(noLayout.code, 1);
  EXPECT_EQ(ProgramLines(noLayout),
            std::vector<std::string>{"stepfight: cannot start: the root layout Prefabs/UI/UIRoot does not load: "
                                     "not found under the asset roots " + tablesOnly})
      << noLayout.err;
}

TEST(Program, HeadlessRunWritesNoBookkeepingOfItsOwn) {
  sftest::TempDir dir;
  const std::string prefs = (dir / "prefs.db").string();
  for (int run = 0; run < 2; ++run) {
    const ProgramRun r = RunProgram({"--prefs", prefs, "--frames", "20"}, dir);
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_NE((r.out + r.err).find("demo done: 20 frames"), std::string::npos) << r.out << r.err;
    EXPECT_EQ((r.out + r.err).find("[error]"), std::string::npos) << r.out << r.err;
  }
  engine::PrefStore store(prefs);
  for (const char* key : {"demo_runs", "runs", "frames"}) EXPECT_FALSE(store.HasKey(key)) << key;
}

}  // namespace

namespace {

TEST(Program, StatsEndAHeadlessRunWithItsFrameFiguresAsAJsonLine) {
  sftest::TempDir dir;
  const ProgramRun r =
      RunProgram({"--prefs", (dir / "prefs.db").string(), "--headless", "--runs", "1", "--stats"}, dir);
  ASSERT_EQ(r.code, 0) << r.err;
  // Every line of stdout is JSON; the figures are the last.
  std::vector<nlohmann::json> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = r.out.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(nlohmann::json::parse(r.out.substr(start, end - start), nullptr, false));
    ASSERT_FALSE(lines.back().is_discarded()) << r.out.substr(start, end - start);
  }
  ASSERT_GE(lines.size(), 2u) << r.out;
  const nlohmann::json& stats = lines.back();
  EXPECT_EQ(stats["event"], "stats");
  EXPECT_EQ(stats["mode"], "headless");
  EXPECT_GT(stats["frames"].get<int>(), 60);
  EXPECT_GT(stats["fps"].get<double>(), 0.0);
  for (const char* q : {"p50", "p90", "p99", "max"}) EXPECT_TRUE(stats["frameMs"].contains(q)) << q;
  EXPECT_LE(stats["frameMs"]["p50"].get<double>(), stats["frameMs"]["p99"].get<double>());
  EXPECT_EQ(stats["drawCallsPerFrame"].get<double>(), 0.0);
  EXPECT_GT(stats["firstFrameSeconds"].get<double>(), 0.0);
  EXPECT_EQ(lines[lines.size() - 2]["event"], "run");
}

}  // namespace
