/*
 * Drives the engine's input through its static calls: Feed functions queue pointer, key and touch
 * events, BeginFrame turns the queue into the state of one frame, and the queries read that state.
 * A query therefore shows a fed event only after the next BeginFrame. Scripts take the same path,
 * with Play scheduling events by frame number and each BeginFrame advancing the count. The tests
 * pin down how long each edge lasts, how several events between two frames combine, and what the
 * script parser accepts and reports.
 */
#include <gtest/gtest.h>

#include "engine/core/Input.h"

using engine::Input;
using engine::InputScript;
using engine::Key;
using engine::TouchPhase;

namespace {

// Adds no setup or teardown of its own; the tests work on the static Input directly.
class InputTest : public testing::Test {
 protected:
};

// The down and up flags each last one frame, while held spans the frames from press to release.
TEST_F(InputTest, PointerPressHoldRelease) {
  Input::FeedPointerDown({10, 20});
  EXPECT_FALSE(Input::PointerDownThisFrame()) << "events wait for the next frame";
  Input::BeginFrame();
  EXPECT_TRUE(Input::PointerDownThisFrame());
  EXPECT_TRUE(Input::PointerHeld());
  EXPECT_EQ(Input::PointerPosition(), glm::vec2(10, 20));

  Input::FeedPointerMove({15, 25});
  Input::BeginFrame();
  EXPECT_FALSE(Input::PointerDownThisFrame());
  EXPECT_TRUE(Input::PointerHeld());
  EXPECT_EQ(Input::PointerPosition(), glm::vec2(15, 25));

  Input::FeedPointerUp({16, 26});
  Input::BeginFrame();
  EXPECT_TRUE(Input::PointerUpThisFrame());
  EXPECT_FALSE(Input::PointerHeld());
  // A frame without events clears the up flag but keeps the last pointer position.
  Input::BeginFrame();
  EXPECT_FALSE(Input::PointerUpThisFrame());
  EXPECT_EQ(Input::PointerPosition(), glm::vec2(16, 26));
}

// Both edges show in the same frame, so a quick click is not lost, while held reflects only the
// final state.
TEST_F(InputTest, ClickWithinOneFrameShowsPressAndRelease) {
  Input::FeedPointerDown({1, 1});
  Input::FeedPointerUp({1, 1});
  Input::BeginFrame();
  EXPECT_TRUE(Input::PointerDownThisFrame());
  EXPECT_TRUE(Input::PointerUpThisFrame());
  EXPECT_FALSE(Input::PointerHeld());
}

TEST_F(InputTest, KeysDownOncePerPress) {
  Input::FeedKeyDown(Key::Left);
  Input::BeginFrame();
  EXPECT_TRUE(Input::KeyDownThisFrame(Key::Left));
  EXPECT_TRUE(Input::KeyHeld(Key::Left));
  EXPECT_FALSE(Input::KeyDownThisFrame(Key::Right));
  // Key repeat from the front end is not a new press.
  Input::FeedKeyDown(Key::Left);
  Input::BeginFrame();
  EXPECT_FALSE(Input::KeyDownThisFrame(Key::Left));
  EXPECT_TRUE(Input::KeyHeld(Key::Left));
  Input::FeedKeyUp(Key::Left);
  Input::BeginFrame();
  EXPECT_TRUE(Input::KeyUpThisFrame(Key::Left));
  EXPECT_FALSE(Input::KeyHeld(Key::Left));
}

// Each row is one frame: the events fed before it, then what touch 0 must show. The delta runs
// from the position of the previous frame, not of the previous event: the moves to (105, 100) and
// (110, 90) merge into one Moved with delta (10, -10) from (100, 100). An ended touch is still
// counted in the frame that reports it and is gone in the next.
TEST_F(InputTest, TouchPhasesAndDeltas) {
  struct Step {
    std::vector<std::pair<TouchPhase, glm::vec2>> feed;  // finger 7
    int count;
    TouchPhase phase;
    glm::vec2 position, delta;
  } steps[] = {
      {{{TouchPhase::Began, {100, 100}}}, 1, TouchPhase::Began, {100, 100}, {0, 0}},
      {{}, 1, TouchPhase::Stationary, {100, 100}, {0, 0}},
      {{{TouchPhase::Moved, {105, 100}}, {TouchPhase::Moved, {110, 90}}}, 1, TouchPhase::Moved, {110, 90}, {10, -10}},
      {{}, 1, TouchPhase::Stationary, {110, 90}, {0, 0}},
      {{{TouchPhase::Ended, {112, 90}}}, 1, TouchPhase::Ended, {112, 90}, {2, 0}},
      {{}, 0, TouchPhase::Began, {0, 0}, {0, 0}},
  };
  int i = 0;
  for (const auto& s : steps) {
    SCOPED_TRACE(testing::Message() << "frame " << i++);
    for (const auto& [phase, pos] : s.feed) Input::FeedTouch(7, phase, pos);
    Input::BeginFrame();
    ASSERT_EQ(Input::TouchCount(), s.count);
    // The last row expects no touch, so its phase and positions are fillers that are not compared.
    if (s.count == 0) continue;
    const engine::Touch t = Input::GetTouch(0);
    EXPECT_EQ(t.fingerId, 7);
    EXPECT_EQ(t.phase, s.phase);
    EXPECT_EQ(t.position, s.position);
    EXPECT_EQ(t.deltaPosition, s.delta);
  }
}

// A touch has one phase per frame, so finger 0 shows Began first and its Ended is held back until
// the next frame. The pointer differs: it shows press and release together.
TEST_F(InputTest, TouchThatBeginsAndEndsBetweenFramesShowsBothPhases) {
  Input::FeedTouch(0, TouchPhase::Began, {5, 5});
  Input::FeedTouch(0, TouchPhase::Ended, {5, 5});
  Input::FeedTouch(1, TouchPhase::Began, {9, 9});
  Input::BeginFrame();
  ASSERT_EQ(Input::TouchCount(), 2);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
  EXPECT_EQ(Input::GetTouch(1).fingerId, 1);
  // Nothing new was fed; this frame delivers the Ended kept from before, while finger 1 becomes
  // Stationary.
  Input::BeginFrame();
  ASSERT_EQ(Input::TouchCount(), 2);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
  EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::Stationary);
  Input::FeedTouch(1, TouchPhase::Canceled, {9, 9});
  Input::BeginFrame();
  // Finger 0 has left the list, so finger 1 is now at index 0. Canceled, like Ended, is reported
  // for one frame before the touch goes.
  ASSERT_EQ(Input::TouchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Canceled);
  Input::BeginFrame();
  EXPECT_EQ(Input::TouchCount(), 0);
  EXPECT_EQ(Input::GetTouch(3).fingerId, 0) << "out of range gives a default touch";
}

// Frames count from 1 at the first BeginFrame after Play. Tap(2) presses in frame 2 and releases
// in frame 3, the frame in which the key goes down.
TEST_F(InputTest, ScriptFeedsEventsAtTheirFrames) {
  InputScript script;
  script.Tap(2, {50, 60}).KeyPress(3, Key::Right);
  Input::Play(script);
  std::vector<std::string> seen;
  for (int frame = 1; frame <= 5; ++frame) {
    Input::BeginFrame();
    if (Input::PointerDownThisFrame()) seen.push_back(std::to_string(frame) + " down");
    if (Input::PointerUpThisFrame()) seen.push_back(std::to_string(frame) + " up");
    if (Input::KeyDownThisFrame(Key::Right)) seen.push_back(std::to_string(frame) + " right");
  }
  // Within frame 3, "up" precedes "right" because the loop asks in that order; it says nothing
  // about the order of the events.
  EXPECT_EQ(seen, (std::vector<std::string>{"2 down", "3 up", "3 right"}));
  EXPECT_EQ(Input::PointerPosition(), glm::vec2(50, 60));
}

TEST_F(InputTest, ScriptTextParses) {
  std::string error;
  auto script = InputScript::Parse(
      "# a tap and a swipe\n"
      "1 pointer down 540 1600\n"
      "2 pointer up 540.5 1600\n"
      "\n"
      "2 key down Left   # jump\n"
      "3 touch began 4 10 20\n"
      "4 touch moved 4 30 20\n",
      "run.input", &error);
  ASSERT_TRUE(script) << error;
  // Seven lines of text give five entries: the comment line and the blank line add none, and the
  // comment after "Left" is dropped.
  ASSERT_EQ(script->Entries().size(), 5u);
  Input::Play(*script);
  Input::BeginFrame();
  // Now at frame 2, where the pointer release at x 540.5 and the key press both fall.
  Input::BeginFrame();
  EXPECT_TRUE(Input::KeyDownThisFrame(Key::Left));
  EXPECT_EQ(Input::PointerPosition(), glm::vec2(540.5f, 1600));
  Input::BeginFrame();
  // Now at frame 4: the touch began at x 10 in frame 3 and moved to 30, hence the delta of 20.
  Input::BeginFrame();
  ASSERT_EQ(Input::TouchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).deltaPosition, glm::vec2(20, 0));
}

TEST_F(InputTest, ScriptTextErrorsNameFileAndLine) {
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"1 pointer down 1 2\nx pointer up 1 2", "s.txt:2: expected a frame number (1 or more) first"},
      {"0 key down Left", "s.txt:1: expected a frame number (1 or more) first"},
      {"3 key down Home", "s.txt:1: expected: key down Left|Right|Up|Down|Space|Enter|Escape|Pause"},
      {"3 pointer press 1 2", "s.txt:1: pointer action must be down, move or up"},
      {"3 pointer down 1", "s.txt:1: expected: pointer down <x> <y>"},
      {"3 touch began a 1 2", "s.txt:1: expected: touch began <fingerId> <x> <y>"},
      {"3 mouse down 1 2", "s.txt:1: unknown device \"mouse\" (pointer, key or touch)"},
  };
  for (const auto& c : cases) {
    // Fresh for each case, so a message left by an earlier one cannot satisfy the comparison.
    std::string error;
    EXPECT_FALSE(InputScript::Parse(c.text, "s.txt", &error)) << c.text;
    EXPECT_EQ(error, c.error);
  }
}

}  // namespace
