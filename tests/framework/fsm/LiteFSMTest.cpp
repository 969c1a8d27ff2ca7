/*
 * Exercises a state machine whose transitions are requested by name and normally carried out by
 * the next Update. Tests ask for a state with SetNextState, step the machine with Update or
 * FixedUpdate, and compare the hooks that ran with the expected list. The name "None" stands for
 * having no state, and asking for it leaves the current state without waiting for an Update.
 * Further tests cover locking, refused and unknown names, Clear, and the typed parameters kept on
 * the machine.
 */
#include "framework/Extends/LiteFSM.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Log.h"

namespace {

using Orvex::Extends::LiteFSM;
using Orvex::Extends::LiteFSMState;

// A machine whose states record every notification as "<state>.<hook>".
class LiteFSMTest : public ::testing::Test {
 protected:
  // Hooks go to Add in the order enter, update, fixed, exit. Add's result is passed through, and
  // it is null when the name is refused.
  LiteFSMState* AddRecorded(const std::string& name) {
    return fsm.Add(
        name, [this](LiteFSMState& s) { events.push_back(s.Name + ".enter"); },
        [this](LiteFSMState& s) { events.push_back(s.Name + ".update"); },
        [this](LiteFSMState& s) { events.push_back(s.Name + ".fixed"); },
        [this](LiteFSMState& s) { events.push_back(s.Name + ".exit"); });
  }
  // Empties the record as it returns it, so each check covers just the steps since the last one.
  std::vector<std::string> Take() { return std::exchange(events, {}); }

  LiteFSM fsm;
  std::vector<std::string> events;
};

TEST_F(LiteFSMTest, TransitionTakesEffectAtTheNextUpdateWhichRunsNoStateUpdate) {
  LiteFSMState* a = AddRecorded("A");
  LiteFSMState* b = AddRecorded("B");
  fsm.SetNextState("A");
  EXPECT_EQ(fsm.CurState(), nullptr) << "nothing changes before the next Update";
  EXPECT_TRUE(Take().empty());

  fsm.Update(0.1f);
  EXPECT_EQ(Take(), (std::vector<std::string>{"A.enter"}));
  EXPECT_TRUE(fsm.IsState("A"));
  EXPECT_EQ(a->LastState, "None");
  EXPECT_EQ(a->LoopTimes, 0);
  // The Update that enters a state does not count as time spent in it: its 0.1 s is left out.
  EXPECT_EQ(a->TickTime, 0.f);

  fsm.Update(0.25f);
  fsm.Update(0.5f);
  EXPECT_EQ(Take(), (std::vector<std::string>{"A.update", "A.update"}));
  EXPECT_EQ(a->LoopTimes, 2);
  // TickTime sums the steps, 0.25 + 0.5 = 0.75, while DeltaTime holds just the latest one.
  EXPECT_FLOAT_EQ(a->TickTime, 0.75f);
  EXPECT_FLOAT_EQ(a->DeltaTime, 0.5f);

  fsm.SetNextState("B");
  fsm.Update(0.1f);
  EXPECT_EQ(Take(), (std::vector<std::string>{"A.exit", "B.enter"}));
  EXPECT_EQ(b->LastState, "A");
  EXPECT_EQ(b->LoopTimes, 0);
  fsm.Update(0.1f);
  EXPECT_EQ(b->LoopTimes, 1);
  EXPECT_EQ(fsm.NextState(), "None");
}

TEST_F(LiteFSMTest, ReenteringAStateResetsItsCounters) {
  LiteFSMState* a = AddRecorded("A");
  AddRecorded("B");
  for (const char* name : {"A", "B", "A"}) {
    fsm.SetNextState(name);
    fsm.Update(0.f);
    // The first Update of each round enters the state, and this one runs it for 0.5 s. Without a
    // reset on entry, A would end with 2 loops and 1 s.
    fsm.Update(0.5f);
  }
  EXPECT_EQ(a->LastState, "B");
  EXPECT_EQ(a->LoopTimes, 1);
  EXPECT_FLOAT_EQ(a->TickTime, 0.5f);
}

TEST_F(LiteFSMTest, NamingTheCurrentStateCancelsAPendingTransition) {
  AddRecorded("A");
  AddRecorded("B");
  fsm.SetNextState("A");
  fsm.Update(0.f);
  Take();
  fsm.SetNextState("B");
  // Naming the current state means staying in it, so the pending move to B is withdrawn and not
  // replaced by a move from A to A.
  fsm.SetNextState("A");
  EXPECT_EQ(fsm.NextState(), "None");
  fsm.Update(0.1f);
  EXPECT_EQ(Take(), (std::vector<std::string>{"A.update"})) << "A stays and is not re-entered";
}

TEST_F(LiteFSMTest, LockedMachineIgnoresNextState) {
  AddRecorded("A");
  AddRecorded("B");
  fsm.SetNextState("A");
  fsm.Update(0.f);
  fsm.SetStateLocked(true);
  fsm.SetNextState("B");
  // "None" normally acts at once, but the lock holds it back too.
  fsm.SetNextState("None");
  EXPECT_EQ(fsm.NextState(), "None");
  fsm.Update(0.f);
  EXPECT_TRUE(fsm.IsState("A"));
  fsm.SetStateLocked(false);
  // Requests made under the lock were dropped, not kept for later, so B has to be asked for again.
  fsm.SetNextState("B");
  fsm.Update(0.f);
  EXPECT_TRUE(fsm.IsState("B"));
}

TEST_F(LiteFSMTest, NoneLeavesTheCurrentStateAtOnce) {
  AddRecorded("A");
  fsm.SetNextState("A");
  fsm.Update(0.f);
  Take();
  fsm.SetNextState("None");
  EXPECT_EQ(Take(), (std::vector<std::string>{"A.exit"}));
  EXPECT_EQ(fsm.CurState(), nullptr);
  fsm.Update(0.1f);
  fsm.FixedUpdate();
  EXPECT_TRUE(Take().empty());
}

TEST_F(LiteFSMTest, FixedStepsAreHeldBackWhileATransitionIsPending) {
  AddRecorded("A");
  AddRecorded("B");
  fsm.FixedUpdate();
  fsm.SetNextState("A");
  fsm.FixedUpdate();
  fsm.Update(0.f);
  fsm.FixedUpdate();
  fsm.SetNextState("B");
  fsm.FixedUpdate();
  // Of the four fixed steps, the first finds no state, the second and fourth find a transition
  // pending, and just the third runs. The fourth is held back even though A is still current.
  EXPECT_EQ(Take(), (std::vector<std::string>{"A.enter", "A.fixed"}));
}

// Overriding the notifications instead of setting callbacks.
class CountingState : public LiteFSMState {
 public:
  void OnNotifyEnter() override {
    // Calling the base hook first makes the override add to it instead of replacing it.
    LiteFSMState::OnNotifyEnter();
    ++enters;
  }
  void OnNotifyUpdate() override {
    LiteFSMState::OnNotifyUpdate();
    // Records whether the machine already reports this state as current while its update hook
    // runs.
    lastPerformerSaw = Performer != nullptr && Performer->IsState(Name);
  }
  int enters = 0;
  bool lastPerformerSaw = false;
};

TEST_F(LiteFSMTest, DerivedStatesGetNameAndPerformerFromAdd) {
  // The cast relies on Add handing back the very object it was given. Name and Performer are not
  // set by CountingState, so they must come from Add.
  auto* state = static_cast<CountingState*>(fsm.Add("Run", std::make_unique<CountingState>()));
  ASSERT_NE(state, nullptr);
  EXPECT_EQ(state->Name, "Run");
  EXPECT_EQ(state->Performer, &fsm);
  fsm.SetNextState("Run");
  fsm.Update(0.f);
  fsm.Update(0.f);
  EXPECT_EQ(state->enters, 1);
  EXPECT_TRUE(state->lastPerformerSaw);
  EXPECT_EQ(state->LoopTimes, 1);
}

TEST_F(LiteFSMTest, SecondStateUnderATakenNameIsRefusedAndReported) {
  engine::log::Capture log;
  LiteFSMState* first = AddRecorded("A");
  EXPECT_EQ(AddRecorded("A"), nullptr);
  EXPECT_EQ(fsm.GetState("A"), first);
  EXPECT_EQ(AddRecorded("None"), nullptr) << "\"None\" is reserved";
  // One error for the second "A" and one for the reserved name.
  EXPECT_EQ(log.Count(engine::log::Level::Error), 2u);
  EXPECT_TRUE(log.Contains("already registered"));
}

TEST_F(LiteFSMTest, TransitionToAnUnknownNameIsReportedAndDropped) {
  AddRecorded("A");
  fsm.SetNextState("A");
  fsm.Update(0.f);
  Take();
  engine::log::Capture log;
  fsm.SetNextState("Missing");
  // SetNextState took the name without complaint; it is looked up here, so this is where the error
  // appears.
  fsm.Update(0.1f);
  EXPECT_TRUE(log.Has(engine::log::Level::Error, "Error:LiteFSM.Update: no state named \"Missing\" is registered"));
  EXPECT_TRUE(Take().empty()) << "A is neither left nor updated in that call";
  EXPECT_TRUE(fsm.IsState("A"));
  EXPECT_EQ(fsm.NextState(), "None");
  fsm.Update(0.1f);
  EXPECT_EQ(Take(), (std::vector<std::string>{"A.update"}));
  EXPECT_EQ(log.Count(engine::log::Level::Error), 1u) << "reported once";
}

TEST_F(LiteFSMTest, ClearForgetsStatesWithoutExitAndAPendingTransitionThenFails) {
  AddRecorded("A");
  AddRecorded("B");
  fsm.SetNextState("A");
  fsm.Update(0.f);
  fsm.SetNextState("B");
  Take();
  // Drops the states and the current one without running A's exit hook, but the pending name "B"
  // stays and the next Update cannot find it.
  fsm.Clear();
  EXPECT_EQ(fsm.CurState(), nullptr);
  EXPECT_EQ(fsm.GetState("B"), nullptr);
  engine::log::Capture log;
  fsm.Update(0.f);
  EXPECT_TRUE(Take().empty());
  EXPECT_TRUE(log.Contains("no state named \"B\""));
}

TEST_F(LiteFSMTest, ClearFromInsideACallbackIsSafe) {
  fsm.Add("A", nullptr, [this](LiteFSMState& s) {
    // This removes the state whose callback is running. The state has to stay alive until the
    // callback returns, since its name is read on the next line.
    fsm.Clear();
    events.push_back(s.Name + " still readable");
  }, nullptr, nullptr);
  fsm.SetNextState("A");
  fsm.Update(0.f);
  fsm.Update(0.f);
  EXPECT_EQ(Take(), (std::vector<std::string>{"A still readable"}));
  EXPECT_EQ(fsm.CurState(), nullptr);
}

TEST_F(LiteFSMTest, ParametersReturnTheStoredValueOrTheDefault) {
  EXPECT_EQ(fsm.GetIntParam("hp", 7), 7);
  EXPECT_EQ(fsm.SetIntParam("hp", 5), 5);
  EXPECT_EQ(fsm.GetIntParam("hp", 7), 5);
  fsm.SetIntParam("hp", 6);
  EXPECT_EQ(fsm.GetIntParam("hp", 7), 6) << "set replaces";

  fsm.SetFloatParam("speed", 1.5f);
  // Needs more than 32 bits, so a value narrowed to int on the way would not come back the same.
  fsm.SetLongParam("score", 1LL << 40);
  fsm.SetBoolParam("alive", true);
  fsm.SetStringParam("name", "stick");
  fsm.SetVec3Param("at", {1, 2, 3});
  EXPECT_EQ(fsm.GetFloatParam("speed", 0.f), 1.5f);
  EXPECT_EQ(fsm.GetLongParam("score", 0), 1LL << 40);
  EXPECT_TRUE(fsm.GetBoolParam("alive", false));
  EXPECT_EQ(fsm.GetStringParam("name", ""), "stick");
  EXPECT_EQ(fsm.GetVec3Param("at"), glm::vec3(1, 2, 3));
  EXPECT_EQ(fsm.GetVec3Param("nowhere"), glm::vec3(0.f));
  EXPECT_EQ(fsm.GetIntParam("speed", -1), -1) << "each type has its own map";

  EXPECT_EQ(fsm.GetGameObjParam("target"), nullptr);
  {
    // The node dies at the end of this block while the parameter still refers to it, so a plain
    // stored pointer would be left dangling.
    engine::Node node("Target");
    fsm.SetGameObjParam("target", &node);
    EXPECT_EQ(fsm.GetGameObjParam("target"), &node);
  }
  EXPECT_EQ(fsm.GetGameObjParam("target"), nullptr) << "a destroyed object reads as none";
}

}  // namespace
