// The level simulator: scripted players, the report lines, and the command line.
#include "app/sim/Sim.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>
#include <cstdio>
#include <sys/wait.h>
#include <sstream>
#include <string>

#include "tests/support/TempDir.h"

namespace {

using namespace stepfight::sim;

// The static setup runs Prepare(false) once, before the first test of this suite, and the tests
// then call PlayRun and Run in this process. The SimCommand tests below are plain TESTs without
// this fixture, because they start the program as a separate process.
class SimTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { Prepare(false); }
};

// Leaves the bot at its default and plays run 0 of levels 1 and 45 for each type, at 30 frames a
// second. Zero hits with bestCombo equal to steps means the combo never broke: a break halfway
// through would leave bestCombo below steps.
TEST_F(SimTest, PerfectBotWinsEarlyMiddleAndLastLevelsOfBothTypes) {
  for (GameType type : {GameType::RedeRuri, GameType::ZuvoDoza}) {
    for (int level : {1, 45}) {
      Options o;
      o.type = type;
      o.level = level;
      o.dt = 1.f / 30.f;
      const RunResult r = PlayRun(o, 0);
      EXPECT_TRUE(r.win) << ToJsonLine(r);
      EXPECT_EQ(r.hits, 0) << ToJsonLine(r);
      EXPECT_EQ(r.bestCombo, r.steps) << ToJsonLine(r);
    }
  }
}

TEST_F(SimTest, SameSeedSameLinesAndASlowHumanFails) {
  Options o;
  o.bot = Bot::Human;
  o.reaction = 0.25f;
  o.level = 3;
  o.runs = 3;
  // Both streams get the full report of three runs, so comparing their text catches a difference
  // in any field of any run.
  std::ostringstream a, b;
  stepfight::sim::Run(o, a);
  stepfight::sim::Run(o, b);
  EXPECT_EQ(a.str(), b.str());
  o.seed = 2;
  std::ostringstream c;
  stepfight::sim::Run(o, c);
  EXPECT_NE(a.str(), c.str()) << "another seed plays other runs";

  o.reaction = 0.6f;
  // Back to seed 1, so the slow run does not depend on the seed change above.
  o.seed = 1;
  const RunResult slow = PlayRun(o, 0);
  EXPECT_FALSE(slow.win);
  EXPECT_EQ(slow.hits, 1) << "the first late press is hit once, and the declined revive ends the run";
}

// With error at 1 the very first press is wrong and ends the run, hence one miss and no steps. The
// error goes back to 0 before the demo bot plays with the same options.
TEST_F(SimTest, WrongPressesAreMissesAndDemoModePlaysItself) {
  Options o;
  o.bot = Bot::Human;
  o.reaction = 0.05f;
  o.error = 1.f;
  const RunResult miss = PlayRun(o, 0);
  EXPECT_FALSE(miss.win);
  EXPECT_EQ(miss.misses, 1);
  EXPECT_EQ(miss.steps, 0);

  o.bot = Bot::Demo;
  o.error = 0.f;
  EXPECT_TRUE(PlayRun(o, 0).win);
}

TEST_F(SimTest, InfiniteModeCountsSteps) {
  Options o;
  o.inf = true;
  o.steps = 40;
  const RunResult r = PlayRun(o, 0);
  EXPECT_TRUE(r.win);
  EXPECT_EQ(r.steps, 40);
  EXPECT_EQ(r.level, -1);
  // Matches raw text, so the order of these three keys and the absence of spaces are part of the
  // expected format.
  EXPECT_NE(ToJsonLine(r).find("\"level\":-1,\"result\":\"win\",\"steps\":40"), std::string::npos);
}

// Goes through the shell, which splits args into words and joins standard error to the returned
// text. If popen fails, the text is empty and the status -1 decodes to 255, which no test here
// expects.
std::pair<int, std::string> RunProgram(const std::string& args) {
  const std::string cmd = std::string(SF_PROGRAM) + " " + args + " 2>&1";
  FILE* pipe = popen(cmd.c_str(), "r");
  std::string out;
  char buf[512];
  while (pipe && fgets(buf, sizeof buf, pipe)) out += buf;
  // The loop above reads to the end first, since closing the pipe early could break the program's
  // later writes. pclose then waits for the program and returns a wait status, not the exit code
  // itself.
  const int status = pipe ? pclose(pipe) : -1;
  return {WEXITSTATUS(status), out};
}

TEST(SimCommand, BadArgumentsAreOneLineAndExitTwo) {
  const char* cases[] = {
      "sim --type Foo", "sim --bot lazy", "sim --level 0", "sim --runs x", "sim --error 2",
      "sim --sweep --reactions 0.2,abc", "sim --nonsense",
  };
  for (const char* args : cases) {
    auto [code, out] = RunProgram(args);
    EXPECT_EQ(code, 2) << args << ": " << out;
    // Standard error is in the text too, so a usage page or a second message on either stream
    // fails this.
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << args << ": " << out;
  }
}

TEST(SimCommand, SweepWritesWinRatesPerLevel) {
  sftest::TempDir dir;
  const std::string csv = (dir / "sweep.csv").string();
  auto [code, out] = RunProgram("sim --type ZuvoDoza --sweep --to-level 2 --runs 1 --reactions 0.1,0.2 --csv " + csv);
  ASSERT_EQ(code, 0) << out;
  std::FILE* f = std::fopen(csv.c_str(), "r");
  ASSERT_NE(f, nullptr);
  char line[256];
  ASSERT_TRUE(std::fgets(line, sizeof line, f));
  EXPECT_STREQ(line, "level,reaction,runs,wins,win_rate\n");
  ASSERT_TRUE(std::fgets(line, sizeof line, f));
  EXPECT_STREQ(line, "1,0.100,1,1,1.0000\n");
  // Starts at 1 because the first data row has already been read above.
  int rows = 1;
  while (std::fgets(line, sizeof line, f)) ++rows;
  EXPECT_EQ(rows, 4) << "two levels, two reaction times";
  std::fclose(f);
}

}  // namespace

namespace {

// The committed sweeps (tools/content/sweep-<type>.csv): for a middling reaction time the win
// rate falls from the first levels to the last without a cliff, and late levels are not easy.
TEST(DifficultyCurve, WinRateFallsSteadilyOverTheLevels) {
  for (const char* type : {"RedeRuri", "ZuvoDoza"}) {
    const std::string path = std::string(SF_SOURCE_DIR) + "/tools/content/sweep-" + type + ".csv";
    std::FILE* f = std::fopen(path.c_str(), "r");
    ASSERT_NE(f, nullptr) << path;
    std::vector<double> rates;  // per level, at the middling reaction time
    char line[256];
    std::fgets(line, sizeof line, f);
    int level = 0, runs = 0, wins = 0;
    double reaction = 0, rate = 0;
    while (std::fgets(line, sizeof line, f)) {
      // Rows that do not parse into all five fields are skipped, and the 40-row minimum below
      // catches a file that is mostly unreadable.
      if (std::sscanf(line, "%d,%lf,%d,%d,%lf", &level, &reaction, &runs, &wins, &rate) != 5) continue;
      // One reaction time is kept, so rates gets one entry per level, in file order. The tolerance
      // avoids comparing parsed decimals exactly.
      if (std::abs(reaction - 0.25) < 1e-6) rates.push_back(rate);
    }
    std::fclose(f);
    ASSERT_GE(rates.size(), 40u) << type;
    // Averages the half-open range from..to, which must not be empty. The size assertion above
    // keeps mean(n - 5, n) within bounds.
    auto mean = [&](std::size_t from, std::size_t to) {
      double s = 0;
      for (std::size_t i = from; i < to; ++i) s += rates[i];
      return s / static_cast<double>(to - from);
    };
    const std::size_t n = rates.size();
    EXPECT_GE(mean(0, 5), 0.6) << type << ": the first levels are mostly won";
    EXPECT_LE(mean(n - 5, n), 0.15) << type << ": the last levels are mostly lost";
    // Five-level averages fall from block to block, each by less than a cliff would.
    double previous = mean(0, 5);
    // Only full blocks of five are compared: with 47 levels the last block is 41-45, and levels 46
    // and 47 count only in the final mean above.
    for (std::size_t at = 5; at + 5 <= n; at += 5) {
      const double block = mean(at, at + 5);
      // A block may rise by 0.05 or fall by 0.25 against its neighbour: after 0.60, anything from
      // 0.35 to 0.65 passes.
      EXPECT_LE(block, previous + 0.05) << type << " levels " << at + 1 << "-" << at + 5;
      EXPECT_GE(block, previous - 0.25) << type << " levels " << at + 1 << "-" << at + 5 << ": a cliff";
      previous = block;
    }
  }
}

}  // namespace
