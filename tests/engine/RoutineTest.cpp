/*
 * Drives coroutine routines owned by a component and checks when they advance, wait and end. Tests
 * start them through the fixture's host, move time by hand with fixed-length frames, then look at
 * counters, flags or traces that the routines write through references. Those locals therefore
 * have to outlive any routine still waiting on them. Endings are checked through handles,
 * destructors of frame locals and the scene's routine count.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/core/App.h"
#include "engine/core/Time.h"

using namespace engine;

namespace {

struct Host : Component {};

class RoutineTest : public ::testing::Test {
 protected:
  // Declaration order matters: node is made from app's scene and host from node, so app has to be
  // constructed first.
  App app;
  Node& node = app.GetScene().CreateNode("host");
  Host& host = node.AddComponent<Host>();
};

// The reference is kept in the coroutine frame across the wait, so the caller's counter must still
// exist when the routine resumes.
Routine WaitThenMark(float seconds, int& marks) {
  co_await WaitForSeconds{seconds};
  ++marks;
}

}  // namespace

TEST_F(RoutineTest, WaitSecondsFollowsTimeScale) {
  struct Case {
    float scale;
    // At scale 2 each 0.1 s frame counts as 0.2 s, so 1 s takes 5 frames; -1 means still waiting
    // when the 50-frame cap is reached.
    int framesUntilDone;  // 0.1 s frames until a 1 s wait has passed
  };
  for (Case c : {Case{1.f, 10}, Case{2.f, 5}, Case{0.f, -1}}) {
    SCOPED_TRACE(c.scale);
    Time::SetTimeScale(c.scale);
    int marks = 0;
    host.StartRoutine(WaitThenMark(1.0f, marks));
    int frames = 0;
    while (marks == 0 && frames < 50) {
      app.Step(0.1f);
      ++frames;
    }
    EXPECT_EQ(marks == 0 ? -1 : frames, c.framesUntilDone);
    // At scale 0 the routine is still waiting here and refers to this pass's marks, so it must end
    // before marks goes out of scope.
    host.StopAllRoutines();
  }
}

TEST_F(RoutineTest, RunsAtOnceUpToTheFirstWait) {
  int steps = 0;
  // State comes in as parameters, not captures: parameters are stored in the coroutine frame,
  // while captures would die with the temporary lambda at the end of this statement.
  host.StartRoutine([](int& s) -> Routine {
    ++s;
    co_await NextFrame{};
    ++s;
  }(steps));
  EXPECT_EQ(steps, 1);
  app.Step(0.016f);
  EXPECT_EQ(steps, 2);
}

TEST_F(RoutineTest, StopByNameEndsTheWaitInProgress) {
  int marks = 0;
  bool cleaned = false;
  struct Guard {
    bool& flag;
    ~Guard() { flag = true; }
  };
  host.StartRoutine([](int& m, bool& c) -> Routine {
    Guard g{c};
    co_await WaitForSeconds{0.5f};
    ++m;
  }(marks, cleaned), "attack");
  app.Step(0.1f);
  host.StopRoutine("attack");
  EXPECT_TRUE(cleaned);  // the frame is gone, locals destroyed
  // One second in total, well past the 0.5 s wait, so a routine that had survived the stop would
  // have marked.
  app.Run(10, 0.1f);
  EXPECT_EQ(marks, 0);
  EXPECT_EQ(app.GetScene().Routines().Count(), 0u);
}

TEST_F(RoutineTest, RestartingANamedRoutineStopsTheRunningOne) {
  int marks = 0;
  host.StartRoutine(WaitThenMark(0.3f, marks), "step");
  host.StartRoutine(WaitThenMark(0.3f, marks), "step");
  app.Run(5, 0.1f);
  // Two surviving routines would give 2, since 0.5 s covers both 0.3 s waits.
  EXPECT_EQ(marks, 1);
}

TEST_F(RoutineTest, EndsWhenTheNodeIsDeactivatedOrDestroyed) {
  int marks = 0;
  host.StartRoutine(WaitThenMark(0.2f, marks));
  node.SetActive(false);
  // Reactivating does not bring back a routine that the deactivation ended.
  node.SetActive(true);
  app.Run(5, 0.1f);
  EXPECT_EQ(marks, 0);

  host.StartRoutine(WaitThenMark(0.2f, marks));
  // The destroy takes effect at the end of the next frame, when only 0.1 s of the 0.2 s wait has
  // passed.
  Destroy(node);
  app.Run(5, 0.1f);
  EXPECT_EQ(marks, 0);
  EXPECT_EQ(app.GetScene().Routines().Count(), 0u);
}

TEST_F(RoutineTest, InactiveNodeCannotStartARoutine) {
  int marks = 0;
  node.SetActive(false);
  RoutineHandle h = host.StartRoutine(WaitThenMark(0.f, marks));
  EXPECT_FALSE(h.Running());
}

TEST_F(RoutineTest, AwaitsNestedRoutinesAndOtherRoutines) {
  std::vector<std::string> trace;
  auto inner = [](std::vector<std::string>& t) -> Routine {
    t.push_back("inner start");
    co_await WaitForSeconds{0.2f};
    t.push_back("inner end");
  };
  host.StartRoutine([](std::vector<std::string>& t, auto innerFn) -> Routine {
    co_await innerFn(t);
    t.push_back("outer after inner");
  }(trace, inner));
  // No frame has run yet: awaiting the nested routine runs it at once up to its own first wait.
  EXPECT_EQ(trace, (std::vector<std::string>{"inner start"}));
  app.Run(3, 0.1f);
  EXPECT_EQ(trace, (std::vector<std::string>{"inner start", "inner end", "outer after inner"}));

  int marks = 0;
  RoutineHandle other = host.StartRoutine(WaitThenMark(0.3f, marks));
  bool waited = false;
  host.StartRoutine([](RoutineHandle h, bool& w) -> Routine {
    co_await h;
    w = true;
  }(other, waited));
  // 0.2 s is short of the other routine's 0.3 s; the three further frames bring it to 0.5 s.
  app.Run(2, 0.1f);
  EXPECT_FALSE(waited);
  app.Run(3, 0.1f);
  EXPECT_TRUE(waited);
  EXPECT_EQ(marks, 1);
}

TEST_F(RoutineTest, WaitUntilChecksEachFrame) {
  bool gate = false;
  int marks = 0;
  host.StartRoutine([](bool& g, int& m) -> Routine {
    co_await WaitUntil{[&g] { return g; }};
    ++m;
  }(gate, marks));
  app.Run(3, 0.1f);
  EXPECT_EQ(marks, 0);
  gate = true;
  app.Step(0.1f);
  EXPECT_EQ(marks, 1);
}

TEST_F(RoutineTest, OwnersKeepTheirRoutinesApartThroughManyStartsAndStops) {
  Node& other = app.GetScene().CreateNode("other");
  Host& second = other.AddComponent<Host>();
  int marks = 0, secondMarks = 0;
  // Many short routines that end by themselves: the owner's list sheds the ended ones as it grows.
  for (int i = 0; i < 40; ++i) {
    host.StartRoutine(WaitThenMark(0.05f, marks));
    app.Run(2, 0.1f);
  }
  EXPECT_EQ(marks, 40);
  host.StartRoutine(WaitThenMark(0.3f, marks), "slow");
  host.StartRoutine(WaitThenMark(0.3f, marks), "other");
  second.StartRoutine(WaitThenMark(0.3f, secondMarks), "slow");
  host.StopRoutine("slow");  // this owner's only
  app.Run(5, 0.1f);
  // 40 from the loop plus 1 from "other"; the stopped "slow" adds nothing.
  EXPECT_EQ(marks, 41);
  EXPECT_EQ(secondMarks, 1);
  EXPECT_EQ(app.GetScene().Routines().Count(), 0u);
}

TEST_F(RoutineTest, ARoutineEndedByAStopMayStartAnotherOnItsOwner) {
  struct StartsOnExit {
    Host& host;
    int& marks;
    // Runs while the stop is destroying the frame, so the owner's routines gain an entry in the
    // middle of that stop.
    ~StartsOnExit() { host.StartRoutine(WaitThenMark(0.1f, marks), "after"); }
  };
  for (bool all : {false, true}) {
    SCOPED_TRACE(all ? "StopAllRoutines" : "StopRoutine");
    int marks = 0;
    host.StartRoutine([](Host& h, int& m) -> Routine {
      StartsOnExit onExit{h, m};
      // Far longer than the 0.3 s run below, so only the stop can end this routine.
      co_await WaitForSeconds{10.f};
    }(host, marks), "first");
    if (all) {
      host.StopAllRoutines();
    } else {
      host.StopRoutine("first");
    }
    app.Run(3, 0.1f);
    // The routine started during the stop must outlive it, even when everything on the owner is
    // being stopped.
    EXPECT_EQ(marks, 1);
    EXPECT_EQ(app.GetScene().Routines().Count(), 0u);
  }
}

// Routine frames and states live on recycled memory: a handle kept after its routine ended goes
// on reading it as ended (and failed, if it threw) while later routines of every frame size come
// and go; routines of different sizes running side by side keep their own locals.
TEST_F(RoutineTest, KeptHandlesAndLocalsSurviveTheRoutinesThatComeAfter) {
  RoutineHandle ended = host.StartRoutine([]() -> Routine { co_return; }());
  RoutineHandle failed = host.StartRoutine([]() -> Routine {
    // Puts the throw in a later frame, not inside StartRoutine.
    co_await NextFrame{};
    throw std::runtime_error("routine failure for the test");
  }());
  app.Run(2, 0.1f);
  const std::uint64_t endedId = ended.Id();
  ASSERT_FALSE(ended.Running());
  ASSERT_TRUE(failed.Failed());

  int small = 0, large = 0;
  for (int round = 0; round < 20; ++round) {
    host.StartRoutine([](int& out, int seed) -> Routine {
      const int mine = seed;
      co_await NextFrame{};
      out += mine;
    }(small, round));
    host.StartRoutine([](int& out, int seed) -> Routine {
      // Used on both sides of the wait, so the array has to live in the coroutine frame, making it
      // much larger than the routine above.
      int locals[64];
      for (int i = 0; i < 64; ++i) locals[i] = seed + i;
      co_await NextFrame{};
      // For seed 3 the values are 3 to 66, summing to 2208; taking off 64 * 3 = 192 leaves 2016,
      // the same for every seed.
      int sum = 0;
      for (int v : locals) sum += v;
      out += sum - 64 * seed;  // 0 + 1 + ... + 63 when the locals kept their values
    }(large, round));
    app.Run(2, 0.1f);
  }
  EXPECT_EQ(small, 190);          // 0 + 1 + ... + 19
  EXPECT_EQ(large, 20 * 2016);
  EXPECT_FALSE(ended.Running());
  EXPECT_EQ(ended.Id(), endedId);
  EXPECT_TRUE(failed.Failed());
  EXPECT_FALSE(failed.Running());
}
