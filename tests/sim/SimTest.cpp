// The level simulator: scripted players, the report lines, and the command line.
#include "app/sim/Sim.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sys/wait.h>
#include <sstream>
#include <string>

#include "tests/support/TempDir.h"

namespace {

using namespace stepfight::sim;

// Checks the level simulator on two routes. The SimTest cases call PlayRun and Run inside the test
// process and read the RunResult fields or the written text. The SimCommand and DifficultyCurve
// cases start the built program through RunProgram and judge its exit code, its output and the CSV
// files it leaves. Results pulls the outcomes out of the report text, so that a plain run and a
// run through the screens can be compared. The program runs share no state with the fixture, whose
// single Prepare call serves the in-process cases.
class SimTest : public ::testing::Test {
 protected:
  // Runs once before the first SimTest case, not before each one. The SimCommand tests need no
  // such call because the program they start is a process of its own.
  static void SetUpTestSuite() { Prepare(false); }
};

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
      // A best combo equal to the step count means the combo was not broken once between the first
      // step and the last.
      EXPECT_EQ(r.bestCombo, r.steps) << ToJsonLine(r);
    }
  }
}

// Reproducibility is checked on the whole text of three runs, so a difference in one field of one
// line is enough to fail it.
TEST_F(SimTest, SameSeedSameLinesAndASlowHumanFails) {
  Options o;
  o.bot = Bot::Human;
  o.reaction = 0.25f;
  o.level = 3;
  o.runs = 3;
  std::ostringstream a, b;
  stepfight::sim::Run(o, a);
  stepfight::sim::Run(o, b);
  EXPECT_EQ(a.str(), b.str());
  o.seed = 2;
  std::ostringstream c;
  stepfight::sim::Run(o, c);
  EXPECT_NE(a.str(), c.str()) << "another seed plays other runs";

  // The same Options object is used again: the bot stays Human, while the seed changed above has
  // to be put back to 1.
  o.reaction = 0.6f;
  o.seed = 1;
  o.level = 10;  // one enemy in front of the player on every track of it
  const RunResult slow = PlayRun(o, 0);
  EXPECT_FALSE(slow.win);
  EXPECT_EQ(slow.hits, 1) << "the first late press is hit once, and the declined revive ends the run";
}

TEST_F(SimTest, WrongPressesAreMissesAndDemoModePlaysItself) {
  Options o;
  o.bot = Bot::Human;
  o.reaction = 0.05f;
  // 1 is the top of the accepted range for the error rate, so the very first press is already
  // wrong. The run ends there, with one miss and no step counted.
  o.error = 1.f;
  const RunResult miss = PlayRun(o, 0);
  EXPECT_FALSE(miss.win);
  EXPECT_EQ(miss.misses, 1);
  EXPECT_EQ(miss.steps, 0);

  o.bot = Bot::Demo;
  // The options still carry the error rate of the run above, so it is cleared before the demo bot
  // plays.
  o.error = 0.f;
  EXPECT_TRUE(PlayRun(o, 0).win);
}

TEST_F(SimTest, InfiniteModeCountsSteps) {
  Options o;
  o.inf = true;
  // In infinite mode the step count is the goal: reaching 40 ends the run as a win with exactly 40
  // steps.
  o.steps = 40;
  const RunResult r = PlayRun(o, 0);
  EXPECT_TRUE(r.win);
  EXPECT_EQ(r.steps, 40);
  EXPECT_EQ(r.level, -1);
  // One search string spans three fields, so it also fixes their order and that nothing stands
  // between them.
  EXPECT_NE(ToJsonLine(r).find("\"level\":-1,\"result\":\"win\",\"steps\":40"), std::string::npos);
}

// Runs the program through the shell and waits for it to end; returns its exit code and all its
// output as one string. The shell splits the arguments at spaces, so a single argument must not
// contain one.
std::pair<int, std::string> RunProgram(const std::string& args) {
  // popen passes on standard output only. Without the redirection the refusals written to standard
  // error would be missing from the text the tests compare.
  const std::string cmd = std::string(SF_PROGRAM) + " " + args + " 2>&1";
  FILE* pipe = popen(cmd.c_str(), "r");
  std::string out;
  // The buffer does not limit line length: fgets hands a longer line over in pieces, and appending
  // them joins it again.
  char buf[512];
  while (pipe && fgets(buf, sizeof buf, pipe)) out += buf;
  // pclose returns a wait status, not the exit code; on Linux an exit with 2 arrives as 512, and
  // WEXITSTATUS turns it back into 2. A pipe that did not open gives -1, which comes out as 255
  // and so matches neither the 0 nor the 2 the tests expect.
  const int status = pipe ? pclose(pipe) : -1;
  return {WEXITSTATUS(status), out};
}

TEST(SimCommand, BadArgumentsAreOneLineAndExitTwo) {
  struct Case {
    const char* args;
    const char* says;  // part of the one line, "" for any
  };
  // Most rows name the flag, the refused text or the accepted range. For the frame limits at the
  // end, 3600 s at 0.0001 s a frame is 36 million frames, and 0.001 s at 0.5 s a frame is 0.002,
  // reported as 0.
  const Case cases[] = {
      {"sim --type Foo", ""},
      {"sim --bot lazy", ""},
      {"sim --level 0", "--level: \"0\" is out of range (accepted: 1 to 100000)"},
      {"sim --runs x", "--runs: \"x\" is not a whole decimal number (accepted: 1 to 100000000)"},
      {"sim --error 2", "(accepted: 0 to 1)"},
      {"sim --reaction nan", "--reaction: \"nan\" is not a number (accepted: 0.001 to 60)"},
      {"sim --reaction -inf", "is not a number (accepted: 0.001 to 60)"},
      {"sim --spread 1e400", "--spread: \"1e400\" is out of range (accepted: 0 to 2)"},
      {"sim --dt 0", "(accepted: 0.0001 to 1)"},
      {"sim --seed -1", "--seed: \"-1\" is out of range (accepted: 0 to 9223372036854775807)"},
      {"sim --max-seconds inf", "(accepted: 1 to 86400)"},
      {"sim --steps 1.5", "is not a whole decimal number"},
      {"sim --to-level 1e3", "is not a whole decimal number"},
      {"sim --sweep --reactions 0.2,abc", "--reactions: \"abc\" is not a number (accepted: 0.001 to 60)"},
      {"sim --sweep --reactions 0.2,nan", "is not a number"},
      {"sim --screens --bot demo", "--screens has no demo mode"},
      {"sim --screens --sweep", "--sweep runs without screens"},
      {"sim --nonsense", ""},
      {"sim --population 0", "--population: \"0\" is out of range (accepted: 1 to 1000000)"},
      {"sim --population 2 --jobs 0", "--jobs: \"0\" is out of range (accepted: 1 to 1024)"},
      {"sim --population 2 --sessions 1.5", "is not a whole decimal number (accepted: 1 to 10000)"},
      {"sim --population 2 --reaction-mean nan", "--reaction-mean: \"nan\" is not a number (accepted: 0.001 to 60)"},
      {"sim --population 2 --reaction-sd -1", "(accepted: 0 to 60)"},
      {"sim --population 2 --screens", "no --screens or --sweep"},
      {"sim --population 2 --devserver ftp://x", "--devserver must be an http:// or https:// address"},
      {"sim --population 2 --ca-file x.pem", "--ca-file goes with --devserver"},
      {"sim --population 2 --devserver https://127.0.0.1:1 --ca-file /nonexistent/ca.pem", "is not a readable file"},
      {"sim --screens --player p1", "it needs --screens and --player-store"},
      {"--runs 0", "(accepted: 1 to 1000000)"},
      {"--reaction nan", "(accepted: 0 to 60)"},
      {"ragdoll --dt nan", "--dt: \"nan\" is not a number (accepted: 0.0001 to 1)"},
      {"ragdoll --seconds inf", "(accepted: 0.001 to 3600)"},
      {"ragdoll --push-at -1", "(accepted: 0 to 3600)"},
      // In range one by one, but together hours of physics, or not one frame.
      {"ragdoll --seconds 3600 --dt 0.0001", "makes 3.6e+07 frames (accepted: 1 to 216000)"},
      {"ragdoll --seconds 0.001 --dt 0.5", "makes 0 frames (accepted: 1 to 216000)"},
  };
  for (const Case& c : cases) {
    auto [code, out] = RunProgram(c.args);
    EXPECT_EQ(code, 2) << c.args << ": " << out;
    // Exactly one newline: a usage text printed after the message, or a second complaint, would
    // fail here.
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << c.args << ": " << out;
    // Searching for an empty string succeeds at position 0, so rows with no expected text are held
    // only to the exit code and the single line.
    EXPECT_NE(out.find(c.says), std::string::npos) << c.args << ": " << out;
  }
}

// Each mode takes only its own flags: one given to another mode would be ignored, so it is
// refused with the flag and the mode it goes with.
TEST(SimCommand, FlagsOfAnotherModeAreRefused) {
  struct Case {
    const char* args;
    const char* says;  // the whole line after "stepfight sim: "
  };
  // The rows cover a flag given to the wrong mode and a flag given without the one it depends on.
  // One row puts the flag before the word sim, so the refusal may not hinge on the order of the
  // arguments.
  const Case cases[] = {
      {"sim --to-level 3", "--to-level goes with --sweep, not plain runs"},
      {"sim --reactions 0.2,0.3", "--reactions goes with --sweep, not plain runs"},
      {"sim --csv out.csv", "--csv goes with --sweep, not plain runs"},
      {"sim --screens --to-level 3", "--to-level goes with --sweep, not --screens"},
      {"sim --population 2 --csv out.csv", "--csv goes with --sweep, not --population"},
      {"sim --sweep --level 4", "--level goes with plain runs or --screens, not --sweep"},
      {"sim --sweep --reaction 0.3", "--reaction goes with plain runs or --screens, not --sweep"},
      {"sim --sweep --inf", "--inf goes with plain runs or --screens, not --sweep"},
      {"sim --sweep --bot perfect", "--sweep plays the human bot, not --bot perfect"},
      {"sim --population 2 --inf", "--inf goes with plain runs or --screens, not --population"},
      {"sim --population 2 --level 3", "--level goes with plain runs or --screens, not --population"},
      {"sim --population 2 --bot human", "--bot goes with plain runs, --sweep or --screens, not --population"},
      {"sim --population 2 --player p1", "--player goes with --screens, not --population"},
      {"sim --sessions 2", "--sessions goes with --population, not plain runs"},
      {"sim --screens --jobs 2", "--jobs goes with --population, not --screens"},
      {"sim --sweep --reaction-mean 0.3", "--reaction-mean goes with --population, not --sweep"},
      {"sim --reaction-sd 0.1", "--reaction-sd goes with --population, not plain runs"},
      {"sim --devserver https://127.0.0.1:1", "--devserver goes with --population, not plain runs"},
      {"sim --population 2 --ca-file x.pem", "--ca-file goes with --devserver"},
      {"sim --record x.sfr", "--record goes with --screens, not plain runs"},
      {"sim --sweep --record x.sfr", "--record goes with --screens, not --sweep"},
      {"--record x.sfr sim --runs 1", "--record goes with --screens, not plain runs"},
      {"sim --player p1", "--player goes with --screens, not plain runs"},
      {"sim --screens --player-store p.db", "--player-store goes with --player"},
      // Flags of the human bot and of the infinite mode, without them.
      {"sim --reaction 0.3", "--reaction goes with --bot human"},
      {"sim --screens --bot perfect --spread 0", "--spread goes with --bot human"},
      {"sim --bot demo --error 0.1", "--error goes with --bot human"},
      {"sim --steps 50", "--steps goes with --inf"},
      {"sim --screens --steps 50", "--steps goes with --inf"},
  };
  for (const Case& c : cases) {
    auto [code, out] = RunProgram(c.args);
    EXPECT_EQ(code, 2) << c.args << ": " << out;
    // The whole output is compared, not a part of it, so a changed word in the refusal or any
    // extra output fails the row.
    EXPECT_EQ(out, std::string("stepfight sim: ") + c.says + "\n") << c.args;
  }
  // The same flags in their own modes are taken.
  sftest::TempDir dir;
  // The sweep file lies in the temporary directory, so the existence check below cannot be met by
  // a file from an earlier run.
  const std::string csv = (dir.Path() / "sweep.csv").string();
  const char* taken[] = {
      "sim --level 2 --bot human --reaction 0.2 --spread 0 --error 0 --runs 1",
      "sim --inf --steps 5 --max-seconds 60",
      "sim --screens --level 2 --bot human --reaction 0.2 --spread 0.1 --runs 1",
      "sim --screens --inf --steps 5 --max-seconds 60",
  };
  for (const char* args : taken) {
    auto [code, out] = RunProgram(args);
    EXPECT_EQ(code, 0) << args << ": " << out;
    // Exit code 0 alone would not show that something was played; a result field in the output
    // does.
    EXPECT_NE(out.find("\"result\":"), std::string::npos) << args << ": " << out;
  }
  // The sweep is kept out of the list above because it is judged by the CSV file it writes, not by
  // a result field.
  auto [code, out] = RunProgram("sim --sweep --bot human --to-level 1 --runs 2 --reactions 0.3 --spread 0.1 --error 0 --csv " + csv);
  EXPECT_EQ(code, 0) << out;
  EXPECT_TRUE(std::filesystem::exists(csv)) << out;
}

TEST(SimCommand, HelpStatesEveryRangeAndTheTimeLimit) {
  auto [code, out] = RunProgram("sim --help");
  ASSERT_EQ(code, 0) << out;
  for (const char* text : {"(1 to 86400)", "1800", "(0.001 to 60)", "(0 to 9223372036854775807)", "(0 to 2)"})
    EXPECT_NE(out.find(text), std::string::npos) << text << " in\n" << out;
  // The largest seed, printed through a floating-point format, would read like 9.22337e+18;
  // looking for "e+" catches such a number anywhere in the help.
  EXPECT_EQ(out.find("e+"), std::string::npos) << "ranges as written, not as the largest number:\n" << out;
  // A flag whose start value stands for "not given" shows no default outside its own range.
  for (const char* flag : {"--to-level INT ", "--population INT "})
    EXPECT_NE(out.find(flag), std::string::npos) << flag << " in\n" << out;
}

// A run that neither wins nor falls within --max-seconds is a timeout, on both paths.
TEST(SimCommand, InfiniteRunsEndAsTimeoutAtTheTimeLimit) {
  for (const char* screens : {"", " --screens"}) {
    // The step goal is far out of reach: 100000000 steps in 2 s would take 50 million a second, so
    // only the time limit can end the run.
    auto [code, out] = RunProgram(std::string("sim --inf --steps 100000000 --max-seconds 2") + screens);
    EXPECT_EQ(code, 0) << screens << ": " << out;
    EXPECT_NE(out.find("\"result\":\"timeout\""), std::string::npos) << screens << ": " << out;
    // The line tells the run as far as it went: the steps made count as its combo.
    const std::string combo = *screens ? "\"bestCombo\":" : "\"best_combo\":";
    // The two paths spell this field differently, so the key is chosen by whether the screens
    // suffix is empty.
    const std::size_t at = out.find(combo);
    ASSERT_NE(at, std::string::npos) << screens << ": " << out;
    // atoi starts right behind the colon and stops at the first character that is not a digit. The
    // assertion before it matters: without a match, the offset would not point into the text.
    EXPECT_GT(std::atoi(out.c_str() + at + combo.size()), 0) << screens << ": " << out;
  }
}

// Each program line of a run's report: its "result" values in order.
std::vector<std::string> Results(const std::string& out) {
  std::vector<std::string> results;
  const std::string key = "\"result\":\"";
  // Each search starts one character past the last match, so the values come out in report order,
  // and text without the key gives an empty list.
  for (std::size_t at = out.find(key); at != std::string::npos; at = out.find(key, at + 1)) {
    const std::size_t from = at + key.size();
    results.push_back(out.substr(from, out.find('"', from) - from));
  }
  return results;
}

// The plain simulator and the real scene played through its screens judge the same player
// alike: for reaction times on both sides of an enemy's deadline, the same result, or a
// different one only where the plain simulator one frame earlier or later agrees.
TEST(SimCommand, ScreensAndPlainSimulatorAgreeAroundTheDeadline) {
  const double frame = 1.0 / 60.0;
  for (const char* type : {"RedeRuri", "ZuvoDoza"}) {
    // Level 10: one enemy becomes ready in front of the player on every track of it.
    const std::string common = std::string("sim --type ") + type + " --level 10 --bot human --spread 0 --reaction ";
    // Gives the plain simulator's outcome for one reaction time. No run count is passed, so one
    // result is expected; anything else becomes "?", which equals no real outcome and makes the
    // comparison below fail.
    auto plain = [&](double reaction) {
      auto [code, out] = RunProgram(common + std::to_string(reaction));
      EXPECT_EQ(code, 0) << out;
      const auto r = Results(out);
      return r.size() == 1 ? r[0] : "?";
    };
    // Agreement would prove little if all the times won or all lost, so the screens' outcomes are
    // collected and both kinds must occur for each type.
    bool won = false, lost = false;
    for (double reaction : {0.30, 0.35, 0.36, 0.365, 0.37, 0.375, 0.38, 0.40}) {
      SCOPED_TRACE(std::string(type) + " reaction " + std::to_string(reaction));
      auto [code, out] = RunProgram(common + std::to_string(reaction) + " --screens");
      ASSERT_EQ(code, 0) << out;
      const auto screens = Results(out);
      ASSERT_EQ(screens.size(), 1u) << out;
      const std::string same = plain(reaction);
      if (same != screens[0]) {
        // For 0.365 s the neighbours are 0.348333 and 0.381667 s; one of them has to give the
        // screens' outcome. A gap wider than one frame is therefore a failure.
        EXPECT_TRUE(plain(reaction - frame) == screens[0] || plain(reaction + frame) == screens[0])
            << "plain " << same << ", screens " << screens[0];
      }
      won = won || screens[0] == "win";
      lost = lost || screens[0] == "fail";
    }
    EXPECT_TRUE(won && lost) << type << ": the table straddles the deadline";
  }
  // With the human's spread of reaction times, run by run on the same seeds.
  const std::string human = "sim --type ZuvoDoza --level 3 --bot human --reaction 0.3 --error 0.05 --runs 6 --seed 4";
  const auto plainRuns = Results(RunProgram(human).second);
  // The count is checked first because two empty lists would also compare equal in the next line.
  EXPECT_EQ(plainRuns.size(), 6u);
  // No one-frame allowance here: all six outcomes must match, in the same order.
  EXPECT_EQ(Results(RunProgram(human + " --screens").second), plainRuns);
}

TEST(SimCommand, SweepWritesWinRatesPerLevel) {
  sftest::TempDir dir;
  const std::string csv = (dir / "sweep.csv").string();
  // Two levels times two reaction times, one run each, makes the four data rows counted below.
  auto [code, out] = RunProgram("sim --type ZuvoDoza --sweep --to-level 2 --runs 1 --reactions 0.1,0.2 --csv " + csv);
  ASSERT_EQ(code, 0) << out;
  std::FILE* f = std::fopen(csv.c_str(), "r");
  ASSERT_NE(f, nullptr);
  char line[256];
  ASSERT_TRUE(std::fgets(line, sizeof line, f));
  EXPECT_STREQ(line, "level,reaction,runs,wins,win_rate\n");
  ASSERT_TRUE(std::fgets(line, sizeof line, f));
  // The reaction time is written with three decimals and the win rate with four; one win in one
  // run is 1.0000. fgets keeps the line end, hence the \n in the expected text.
  EXPECT_STREQ(line, "1,0.100,1,1,1.0000\n");
  // Starts at 1 because the first data row has already been read above.
  int rows = 1;
  while (std::fgets(line, sizeof line, f)) ++rows;
  EXPECT_EQ(rows, 4) << "two levels, two reaction times";
  std::fclose(f);
}

}  // namespace

namespace {

// A short sweep of the current build and tables: the first levels are won by slow players, the
// 0.25 s curve falls block by block without a cliff and crosses one half in the middle levels.
// (The tuning itself rests on 600 runs a level: scripts/tuning --sweep.)
TEST(DifficultyCurve, ShortLiveSweepFallsSteadilyOverTheLevels) {
  for (const char* type : {"RedeRuri", "ZuvoDoza"}) {
    SCOPED_TRACE(type);
    sftest::TempDir dir;
    // Win rates per level of a sweep at one reaction time.
    auto sweep = [&](const std::string& args) {
      // Both sweeps of a type use this one path, so the rates are read into memory before the next
      // sweep runs.
      const std::string csv = (dir / "sweep.csv").string();
      auto [code, out] = RunProgram(std::string("sim --type ") + type + " --sweep " + args + " --csv " + csv);
      EXPECT_EQ(code, 0) << out;
      std::vector<double> rates;
      std::FILE* f = std::fopen(csv.c_str(), "r");
      // gtest's ASSERT macros need a function returning void, so a missing file yields an empty
      // list here, and the size checks after each call stop the test.
      if (f == nullptr) return rates;
      char line[256];
      std::fgets(line, sizeof line, f);
      int level = 0, runs = 0, wins = 0;
      double reaction = 0, rate = 0;
      while (std::fgets(line, sizeof line, f)) {
        // Rates are stored in file order and the level column is not used, so index 0 stands for
        // level 1 only while a sweep has a single reaction time and lists its levels in order.
        if (std::sscanf(line, "%d,%lf,%d,%d,%lf", &level, &reaction, &runs, &wins, &rate) == 5) rates.push_back(rate);
      }
      std::fclose(f);
      return rates;
    };
    const std::vector<double> slow = sweep("--to-level 3 --runs 30 --reactions 0.3");
    ASSERT_EQ(slow.size(), 3u);
    // With 30 runs a level, 0.85 means at least 26 wins: 25 of 30 is 0.833 and fails.
    for (std::size_t i = 0; i < 3; ++i) EXPECT_GE(slow[i], 0.85) << "level " << i + 1 << " at 0.30 s";
    const std::vector<double> quick = sweep("--runs 16 --reactions 0.25");
    // The block means below read up to index 39, so fewer than 40 levels must stop the test here.
    ASSERT_GE(quick.size(), 40u);
    // Mean over the half-open index range, counted from zero: (10, 15) covers levels 11 to 15. The
    // range must not be empty, since its length is the divisor.
    auto mean = [&](std::size_t from, std::size_t to) {
      double sum = 0;
      for (std::size_t i = from; i < to; ++i) sum += quick[i];
      return sum / static_cast<double>(to - from);
    };
    const std::size_t n = quick.size();
    EXPECT_GE(mean(0, 5), 0.85) << "the first levels are mostly won";
    EXPECT_LE(mean(n - 5, n), 0.5) << "the last levels are mostly lost";
    EXPECT_GE(mean(10, 15), 0.6) << "levels 11-15 are still won more often than not";
    EXPECT_LE(mean(35, 40), 0.55) << "levels 36-40 are lost more often than not";
    double previous = mean(0, 5);
    // Takes whole blocks of five only. With 45 levels it runs from 5 to 40, which is eight blocks;
    // with 43, levels 41 to 43 would be left to the check of the last five above.
    for (std::size_t at = 5; at + 5 <= n; at += 5) {
      const double block = mean(at, at + 5);
      // A block averages 80 runs, so one run moves it by 0.0125, and a small rise is tolerated.
      // After a block at 0.80 the next one must lie between 0.50 and 0.90.
      EXPECT_LE(block, previous + 0.1) << "levels " << at + 1 << "-" << at + 5;
      EXPECT_GE(block, previous - 0.3) << "levels " << at + 1 << "-" << at + 5 << ": a cliff";
      // Each block is measured against its direct neighbour, not the first block, so a long steady
      // fall passes while a sudden one does not.
      previous = block;
    }
  }
}

}  // namespace
