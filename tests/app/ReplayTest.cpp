// Replays of the real program: a recorded headless session plays back to the same JSON lines
// and state digests; files that cannot be played say why in one line; a changed asset or a
// changed frame of input is found and named.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/replay/ReplayFile.h"
#include "tests/app/ProgramRun.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestServices.h"

namespace {

using sftest::ProgramLines;
using sftest::ProgramRun;
using sftest::RunProgram;
using stepfight::replay::ReadReplay;
using stepfight::replay::ReadStatus;

// The built and source assets, behind the tests' service layer.
std::string Roots() { return sftest::WithServiceLayer(std::string(SF_BUILD_ASSETS) + ":" + SF_SOURCE_ASSETS); }

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    out.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

std::string FileBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void PutFileBytes(const std::filesystem::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// The last line of a replay's output, parsed.
nlohmann::json ReplayLine(const ProgramRun& run) {
  const auto lines = Lines(run.out);
  if (lines.empty()) return {};
  return nlohmann::json::parse(lines.back(), nullptr, false);
}

// One recorded headless autoplay of three runs, shared by the tests.
class ReplayTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new sftest::TempDir();
    const ProgramRun rec = RunProgram({"--headless", "--runs", "3", "--prefs", (*dir_ / "prefs.db").string(),
                                       "--assets", Roots(), "--record", File().string()},
                                      *dir_);
    ASSERT_EQ(rec.code, 0) << rec.err;
    session_ = new std::string(rec.out);
  }
  static void TearDownTestSuite() {
    delete session_;
    delete dir_;
  }
  static std::filesystem::path File() { return *dir_ / "session.sfr"; }
  static ProgramRun Replay(const std::filesystem::path& file, std::vector<std::string> extra = {},
                           const std::string& roots = Roots()) {
    std::vector<std::string> args{"--assets", roots, "replay", file.string()};
    args.insert(args.end(), extra.begin(), extra.end());
    return RunProgram(args, *dir_);
  }
  static sftest::TempDir* dir_;
  static std::string* session_;
};
sftest::TempDir* ReplayTest::dir_ = nullptr;
std::string* ReplayTest::session_ = nullptr;

TEST_F(ReplayTest, AHeadlessAutoplayPlaysBackToTheSameLinesAndDigests) {
  ASSERT_NE(session_->find("\"event\":\"run\",\"run\":3"), std::string::npos) << *session_;
  const auto read = ReadReplay(File());
  ASSERT_EQ(read.status, ReadStatus::Ok) << read.error;
  EXPECT_EQ(read.replay.header["mode"], "headless");
  EXPECT_GE(read.replay.checkpoints.size(), 10u) << "a digest every game second";
  // Compact: a few hundred bytes per game second beside the header's asset list.
  const double seconds = read.replay.checkpoints.back().state.contains("digest") ? read.replay.checkpoints.size() : 1;
  const auto headerBytes = read.replay.header.dump().size();
  EXPECT_LT(static_cast<double>(std::filesystem::file_size(File()) - headerBytes) / seconds, 800.0);

  const ProgramRun play = Replay(File());
  ASSERT_EQ(play.code, 0) << play.err;
  std::vector<std::string> played = Lines(play.out);
  const nlohmann::json last = nlohmann::json::parse(played.back());
  played.pop_back();
  EXPECT_EQ(played, Lines(*session_)) << "the same screen and run lines";
  EXPECT_EQ(last["event"], "replay");
  EXPECT_EQ(last["result"], "match");
  EXPECT_EQ(last["frame"], static_cast<int>(read.replay.frames.size()));
  EXPECT_EQ(last["digest"].get<std::string>().size(), 16u);
  // The playback uses a store of its own: none is made at the player's default place.
  const auto home = *dir_ / "home";
  const ProgramRun again = RunProgram({"--assets", Roots(), "replay", File().string()}, *dir_,
                                      {{"HOME", home.string()}, {"XDG_DATA_HOME", ""}, {"SF_PREFS", ""}});
  EXPECT_EQ(again.out, play.out) << "a replay repeats exactly";
  EXPECT_FALSE(std::filesystem::exists(home)) << "the player's store is not touched";

  // --until stops at that frame.
  const ProgramRun until = Replay(File(), {"--until", "100"});
  EXPECT_EQ(until.code, 0) << until.err;
  EXPECT_EQ(ReplayLine(until)["frame"], 100);
  EXPECT_EQ(ReplayLine(until)["result"], "match");
}

TEST_F(ReplayTest, FilesThatCannotBePlayedSayWhyInOneLine) {
  const std::string bytes = FileBytes(File());
  auto read = ReadReplay(File());
  ASSERT_EQ(read.status, ReadStatus::Ok);
  // Another format version.
  auto other = read.replay;
  other.header["format"] = 99;
  const auto otherFile = *dir_ / "other-version.sfr";
  ASSERT_TRUE(stepfight::replay::WriteReplay(otherFile, other, nullptr));
  // A session killed before its end: the file ends inside a record.
  const auto cut = *dir_ / "cut.sfr";
  PutFileBytes(cut, bytes.substr(0, bytes.size() - 1500));
  // A byte changed in the middle.
  std::string flipped = bytes;
  flipped[bytes.size() / 2] = static_cast<char>(flipped[bytes.size() / 2] ^ 0x40);
  const auto corrupt = *dir_ / "corrupt.sfr";
  PutFileBytes(corrupt, flipped);
  const auto notReplay = *dir_ / "not-a-replay.sfr";
  PutFileBytes(notReplay, "hello");

  struct Case {
    std::filesystem::path file;
    std::string says;
  };
  const Case cases[] = {
      {otherFile, "replay format 99, this program plays formats 1 to 2"},
      {cut, "truncated after frame"},
      {corrupt, "corrupt record at byte"},
      {notReplay, "is not a replay file"},
      {*dir_ / "missing.sfr", "cannot be read"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file.string());
    const ProgramRun run = Replay(c.file);
    EXPECT_EQ(run.code, 2) << run.out << run.err;
    const auto lines = ProgramLines(run);
    ASSERT_EQ(lines.size(), 1u) << run.err;
    EXPECT_EQ(lines[0].rfind("stepfight: replay: " + c.file.string(), 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find(c.says), std::string::npos) << lines[0];
    EXPECT_EQ(run.out, "") << "nothing played";
  }
  // A truncated file plays to its last whole frame when asked.
  const auto prefix = ReadReplay(cut);
  ASSERT_EQ(prefix.status, ReadStatus::Truncated);
  ASSERT_GT(prefix.replay.frames.size(), 0u);
  const ProgramRun partial = Replay(cut, {"--allow-truncated"});
  EXPECT_EQ(partial.code, 0) << partial.err;
  EXPECT_EQ(ReplayLine(partial)["result"], "match");
  EXPECT_EQ(ReplayLine(partial)["frame"], static_cast<int>(prefix.replay.frames.size()));
  EXPECT_EQ(partial.out.substr(0, 200), session_->substr(0, 200)) << "the session's first lines";
}

// A layer in front of the recorded roots with one level table rebuilt from a changed source.
void MakeChangedLevelTableLayer(const std::filesystem::path& layer) {
  if (std::filesystem::exists(layer / "Pack/ExcelData/Level_kj_Map.bytes")) return;
  std::filesystem::create_directories(layer / "Pack/ExcelData");
  std::string csv = FileBytes(std::string(SF_SOURCE_ASSETS) + "/tables/Level_kj_Map.csv");
  const std::size_t row = csv.find("\n2,");
  ASSERT_NE(row, std::string::npos);
  const std::size_t end = csv.find('\n', row + 1);
  csv.replace(end - 2, 2, "17");  // level 2's flash-run steps
  PutFileBytes(layer / "Level_kj_Map.csv", csv);
  const std::string build = std::string(SF_TABLEGEN) + " build Level_Map " + (layer / "Level_kj_Map.csv").string() +
                            " " + (layer / "Pack/ExcelData/Level_kj_Map.bytes").string();
  ASSERT_EQ(std::system(build.c_str()), 0) << build;
  std::filesystem::remove(layer / "Level_kj_Map.csv");
}

// What a replay recorded on the build's assets says when played on the changed layer.
void ExpectTheChangedLevelTableNamed(const ProgramRun& run, const std::filesystem::path& file) {
  EXPECT_EQ(run.code, 2) << run.out << run.err;
  EXPECT_EQ(ProgramLines(run),
            std::vector<std::string>{"stepfight: replay: " + file.string() +
                                     ": the assets differ from the recording's: Pack/ExcelData/Level_kj_Map.bytes changed"})
      << run.err;
  EXPECT_EQ(run.out, "");
}

TEST_F(ReplayTest, AChangedLevelTableIsNamedBeforeAnythingPlays) {
  const auto layer = *dir_ / "layer";
  ASSERT_NO_FATAL_FAILURE(MakeChangedLevelTableLayer(layer));
  ExpectTheChangedLevelTableNamed(Replay(File(), {}, layer.string() + ":" + Roots()), File());
}

// The simulator's session through the screens reseeds, sets the level and restarts between runs
// itself: its replay runs the same driver again, each frame's input checked against the file.
TEST_F(ReplayTest, ASimulatorSessionThroughTheScreensPlaysBackToTheSameLines) {
  const auto file = *dir_ / "sim.sfr";
  const ProgramRun rec = RunProgram({"--assets", Roots(), "sim", "--screens", "--runs", "2", "--level", "3", "--seed",
                                     "5", "--bot", "human", "--record", file.string()},
                                    *dir_);
  ASSERT_EQ(rec.code, 0) << rec.err;
  ASSERT_EQ(Lines(rec.out).size(), 2u) << rec.out;
  const auto read = ReadReplay(file);
  ASSERT_EQ(read.status, ReadStatus::Ok) << read.error;
  EXPECT_EQ(read.replay.header["mode"], "sim");
  EXPECT_EQ(read.replay.header["settings"]["level"], 3);

  const ProgramRun play = Replay(file);
  ASSERT_EQ(play.code, 0) << play.err;
  std::vector<std::string> played = Lines(play.out);
  ASSERT_FALSE(played.empty());
  const nlohmann::json last = nlohmann::json::parse(played.back());
  played.pop_back();
  EXPECT_EQ(played, Lines(rec.out)) << "the same run lines";
  EXPECT_EQ(last["result"], "match") << play.out << play.err;
  EXPECT_EQ(last["frame"], static_cast<int>(read.replay.frames.size()));

  // One press of the second run left out of the file: the replay names that frame.
  auto edited = read.replay;
  int changed = 0;
  for (std::size_t i = edited.frames.size() / 2; i < edited.frames.size() && changed == 0; ++i) {
    for (auto& e : edited.frames[i].events) {
      if (e.kind == engine::InputEvent::Kind::PointerDown || e.kind == engine::InputEvent::Kind::KeyDown) {
        e.kind = engine::InputEvent::Kind::PointerMove;
        changed = static_cast<int>(i) + 1;
        break;
      }
    }
  }
  ASSERT_GT(changed, 0);
  const auto editedFile = *dir_ / "sim-edited.sfr";
  ASSERT_TRUE(stepfight::replay::WriteReplay(editedFile, edited, nullptr));
  const ProgramRun diverged = Replay(editedFile);
  EXPECT_EQ(diverged.code, 3) << diverged.err;
  EXPECT_EQ(ReplayLine(diverged)["result"], "diverged") << diverged.out;
  EXPECT_EQ(ReplayLine(diverged)["frame"], changed);
  const auto divergedLines = Lines(diverged.out);
  EXPECT_EQ(std::count_if(divergedLines.begin(), divergedLines.end(),
                          [](const std::string& l) { return l.find("\"event\":\"run\"") != std::string::npos; }),
            1)
      << "the playback stops at the diverged frame, before the second run ends:\n" << diverged.out;

  const auto layer = *dir_ / "layer";
  ASSERT_NO_FATAL_FAILURE(MakeChangedLevelTableLayer(layer));
  ExpectTheChangedLevelTableNamed(Replay(file, {}, layer.string() + ":" + Roots()), file);
}

// Typed text and the window's size are kept frame by frame; a file of the first format (no
// window sizes, no text) still plays.
TEST_F(ReplayTest, TypedTextAndWindowSizesAreKeptAndFormatOneFilesStillPlay) {
  using Kind = engine::InputEvent::Kind;
  stepfight::replay::Replay made;
  made.header = {{"format", stepfight::replay::kFormatVersion}};
  stepfight::replay::Frame first;
  first.dt = 1.f / 60.f;
  first.screen = glm::ivec2(540, 960);
  first.window = glm::ivec2(540, 960);
  engine::InputEvent text;
  text.kind = Kind::Text;
  text.text = "h\xC3\xA9";
  engine::InputEvent erase;
  erase.kind = Kind::Erase;
  first.events = {text, erase, text};
  stepfight::replay::Frame resized;
  resized.dt = 1.f / 50.f;
  resized.window = glm::ivec2(960, 540);
  made.frames = {first, resized};
  made.complete = true;
  const auto file = *dir_ / "typed.sfr";
  ASSERT_TRUE(stepfight::replay::WriteReplay(file, made, nullptr));
  const auto back = ReadReplay(file);
  ASSERT_EQ(back.status, ReadStatus::Ok) << back.error;
  ASSERT_EQ(back.replay.frames.size(), 2u);
  ASSERT_EQ(back.replay.frames[0].events.size(), 3u);
  EXPECT_EQ(back.replay.frames[0].events[0].kind, Kind::Text);
  EXPECT_EQ(back.replay.frames[0].events[0].text, "h\xC3\xA9");
  EXPECT_EQ(back.replay.frames[0].events[1].kind, Kind::Erase);
  EXPECT_EQ(back.replay.frames[0].window, glm::ivec2(540, 960));
  EXPECT_EQ(back.replay.frames[1].window, glm::ivec2(960, 540));
  EXPECT_FALSE(back.replay.frames[1].screen.has_value());

  auto read = ReadReplay(File());
  ASSERT_EQ(read.status, ReadStatus::Ok);
  read.replay.header["format"] = 1;
  const auto old = *dir_ / "format-1.sfr";
  ASSERT_TRUE(stepfight::replay::WriteReplay(old, read.replay, nullptr));
  const ProgramRun run = Replay(old);
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(ReplayLine(run)["result"], "match") << run.out;
}

TEST_F(ReplayTest, AChangedFrameOfInputIsReportedAsDivergenceAtThatFrame) {
  auto read = ReadReplay(File());
  ASSERT_EQ(read.status, ReadStatus::Ok);
  // The bot's tenth press (well into a run) is left out: the pointer only moves there.
  int seen = 0, changed = 0;
  for (std::size_t i = 0; i < read.replay.frames.size() && changed == 0; ++i) {
    for (auto& e : read.replay.frames[i].events) {
      if (e.kind == engine::InputEvent::Kind::PointerDown && ++seen == 10) {
        e.kind = engine::InputEvent::Kind::PointerMove;
        changed = static_cast<int>(i) + 1;
      }
    }
  }
  ASSERT_GT(changed, 0);
  const auto edited = *dir_ / "edited.sfr";
  ASSERT_TRUE(stepfight::replay::WriteReplay(edited, read.replay, nullptr));
  const ProgramRun run = Replay(edited);
  EXPECT_EQ(run.code, 3) << run.err;
  const nlohmann::json line = ReplayLine(run);
  EXPECT_EQ(line["result"], "diverged") << run.out;
  EXPECT_EQ(line["frame"], changed) << "the frame whose input changed is the first whose state differs";
  EXPECT_NE(run.err.find("replay: diverged at frame " + std::to_string(changed)), std::string::npos) << run.err;
}

}  // namespace
