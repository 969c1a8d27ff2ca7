/*
 * Drives Animator state machines through an App in fixed frames and checks the hooks they call,
 * the state they end in and the warnings they log. Controllers are parsed from inline JSON, loaded
 * from a temporary folder, or taken from the shipped assets. Hook classes registered by name write
 * to shared global logs; Frames() clears the main log, runs the frames and returns what they
 * wrote. A machine enters its default state in its first animation pass, so many tests run one
 * frame before they change a parameter. The later tests feed broken controllers to the loader, the
 * animator and prefabs and compare the error text.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorSystem.h"
#include "engine/core/App.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/EngineState.h"
#include "engine/core/Log.h"
#include "engine/core/Prefab.h"
#include "engine/core/Resources.h"
#include "engine/core/Time.h"
#include "tests/support/TempDir.h"

using namespace engine;

namespace {

// A quarter second is exact in binary, so summed frame times meet exit times exactly: a 0.5 s
// state entered at time 0 stands at 0.25 s one pass later and at its end after two. Another step
// would shift the frame counts these tests expect.
constexpr float kDt = 0.25f;

// One log for the Recorders of all animators in a test, so the order of entries also shows which
// animator ran first within a pass.
std::vector<std::string> gEvents;      // "enter Idle", "exit Idle", "update Idle"
std::vector<std::string> gWithHandle;  // the variants that get the controller

// Told about every state of the machine it is attached to.
class Recorder : public StateBehaviour {
 public:
  void OnStateEnter(Animator&, const AnimatorStateInfo& s) override { gEvents.push_back("enter " + s.name); }
  // Both overloads run for the same entry. This one writes to its own list, so the plain event
  // lists do not show an entry twice.
  void OnStateEnter(Animator&, const AnimatorStateInfo& s, const AnimatorController&) override {
    gWithHandle.push_back("enter " + s.name);
  }
  void OnStateUpdate(Animator&, const AnimatorStateInfo& s) override { gEvents.push_back("update " + s.name); }
  void OnStateExit(Animator&, const AnimatorStateInfo& s) override { gEvents.push_back("exit " + s.name); }
  void OnStateExit(Animator&, const AnimatorStateInfo& s, const AnimatorController&) override {
    gWithHandle.push_back("exit " + s.name);
  }
};

// As the game's hooks do: entering the rest state clears the attack index.
class ResetAtk : public StateBehaviour {
 public:
  void OnStateEnter(Animator& a, const AnimatorStateInfo& s) override {
    // The name check matters when the hook is attached to a whole machine: entering an attack
    // state must leave Atk alone, and only Idle clears it.
    if (s.IsName("Idle")) a.SetInteger("Atk", 0);
  }
};

// Removes the animator's node in the middle of the pass that is calling this hook, so the caller
// must stop working on that machine once the hook returns.
class DestroyOnEnter : public StateBehaviour {
 public:
  void OnStateEnter(Animator& a, const AnimatorStateInfo&) override { DestroyImmediate(a.GetNode()); }
};

// Replaces the machine it belongs to while its own enter hook runs, then reads its own state.
std::shared_ptr<const AnimatorController> gReplacement;
class SwapOnEnter : public StateBehaviour {
 public:
  void OnStateEnter(Animator& a, const AnimatorStateInfo& s) override {
    // The behaviour object and the state info s belong to the machine being replaced here, yet
    // both are used on the next line. The animator has to keep them alive until the hook returns.
    a.SetController(gReplacement);
    gEvents.push_back("swapped in " + s.name + " " + std::to_string(++calls_));
  }

 private:
  // Reading and raising this after the swap touches the behaviour's own memory; the test expects
  // the value 1 in the logged text.
  int calls_ = 0;
};

const bool kRegistered = [] {
  StateBehaviourRegistry::Instance().Register<Recorder>("Recorder");
  StateBehaviourRegistry::Instance().Register<SwapOnEnter>("SwapOnEnter");
  StateBehaviourRegistry::Instance().Register<ResetAtk>("ResetAtk");
  StateBehaviourRegistry::Instance().Register<DestroyOnEnter>("DestroyOnEnter");
  // Stand-ins for the game's hooks named by the shipped controllers.
  StateBehaviourRegistry::Instance().Register<ResetAtk>("PlayerAnimState");
  StateBehaviourRegistry::Instance().Register<ResetAtk>("NpcAnimState");
  return true;
}();

// Run is listed before Idle, so it is defaultState that makes the machine start in Idle. The bool
// Idle defaults to true, which keeps the Idle to Run transition closed until a test clears it. An
// int condition without a mode compares for equality: with Atk at 2 the Atk1 transition, though
// listed first, stays closed and Atk2 is entered. Lengths are in seconds, while a numeric exitTime
// is a fraction of the length, so 1.0 on Jump means 0.5 s.
const char* kFighter = R"({
  "parameters": [
    {"name": "Idle", "type": "bool", "default": true},
    {"name": "Atk", "type": "int"},
    {"name": "Jump", "type": "trigger"},
    {"name": "Die", "type": "trigger"}
  ],
  "behaviours": ["Recorder"],
  "defaultState": "Idle",
  "states": [
    {"name": "Run", "length": 1, "loop": true},
    {"name": "Idle", "length": 1, "loop": true, "behaviours": ["ResetAtk"]},
    {"name": "Atk1", "length": 0.5},
    {"name": "Atk2", "length": 0.5},
    {"name": "Jump", "length": 0.5},
    {"name": "Die", "length": 1}
  ],
  "transitions": [
    {"from": "*", "to": "Die", "conditions": [{"parameter": "Die"}]},
    {"from": "*", "to": "Atk1", "conditions": [{"parameter": "Atk", "value": 1}]},
    {"from": "*", "to": "Atk2", "conditions": [{"parameter": "Atk", "mode": "equals", "value": 2}]},
    {"from": "Atk1", "to": "Idle", "exitTime": true},
    {"from": "Atk2", "to": "Idle", "exitTime": true},
    {"from": "Idle", "to": "Jump", "conditions": [{"parameter": "Jump"}]},
    {"from": "Jump", "to": "Idle", "exitTime": 1.0},
    {"from": "Idle", "to": "Run", "conditions": [{"parameter": "Idle", "value": false}]},
    {"from": "Run", "to": "Idle", "conditions": [{"parameter": "Idle"}]}
  ]
})";

class AnimatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    (void)kRegistered;
    gEvents.clear();
    gWithHandle.clear();
    // Installing the controller selects Idle but calls no hook yet, so both logs are still empty
    // when the test body starts.
    animator.SetController(AnimatorController::Parse(nlohmann::json::parse(kFighter), "Fighter.json"));
  }
  // Events of the next `n` frames only.
  std::vector<std::string> Frames(int n) {
    // Only gEvents is cleared here. A test that checks gWithHandle must clear that list itself.
    gEvents.clear();
    app.Run(n, kDt);
    // Returned by value, so a caller's list survives the next call, which clears the global.
    return gEvents;
  }
  using Events = std::vector<std::string>;

  // The members are initialized in this order, and each of the next three is a reference obtained
  // from the one before it. Reordering them would use a reference before it is bound.
  App app;
  Scene& scene = app.GetScene();
  Node& node = scene.CreateNode("Player");
  Animator& animator = node.AddComponent<Animator>();
};

}  // namespace

TEST_F(AnimatorTest, EntersTheDefaultStateOnTheFirstPass) {
  EXPECT_EQ(animator.CurrentStateName(), "Idle");  // chosen at once, entered in the animation pass
  EXPECT_TRUE(gEvents.empty());
  EXPECT_EQ(Frames(1), Events{"enter Idle"});
  // The entering pass reports no update; updates begin with the pass after it.
  EXPECT_EQ(Frames(2), (Events{"update Idle", "update Idle"}));
  EXPECT_TRUE(animator.CurrentStateInfo().IsName("Idle"));
  // The entering pass adds no time, so two updates of 0.25 s in a state of length 1 give 0.5.
  EXPECT_FLOAT_EQ(animator.CurrentStateInfo().normalizedTime, 0.5f);
}

TEST_F(AnimatorTest, TransitionLeavesThenEntersAndTellsBothVariants) {
  Frames(1);
  // Drops the "enter Idle" that the first frame left in this list.
  gWithHandle.clear();
  animator.SetTrigger("Jump");
  // The pass that switches states reports exit and enter in that order, and no update for either
  // state.
  EXPECT_EQ(Frames(1), (Events{"exit Idle", "enter Jump"}));
  EXPECT_EQ(gWithHandle, (Events{"exit Idle", "enter Jump"}));
  EXPECT_EQ(animator.CurrentStateName(), "Jump");
}

TEST_F(AnimatorTest, TriggerFiresOneTransitionAndWaitsUntilOneTakesIt) {
  Frames(1);
  animator.SetTrigger("Jump");
  // Jump is entered at time 0. The two passes below bring it to 0.25 s and then to 0.5 s, which is
  // its exit time, so the second one reports the switch instead of an update.
  Frames(1);
  // Jump (0.5 s) returns by exit time; the consumed trigger does not jump again.
  EXPECT_EQ(Frames(2), (Events{"update Jump", "exit Jump", "enter Idle"}));
  EXPECT_EQ(Frames(4), (Events(4, "update Idle")));
  // Set where no transition uses it, it stays set and fires once back in Idle.
  animator.SetTrigger("Jump");
  // Takes the trigger just set and enters Jump, so the next SetTrigger falls in a state whose only
  // way back to Idle ignores it.
  Frames(1);
  animator.SetTrigger("Jump");
  EXPECT_EQ(Frames(2), (Events{"update Jump", "exit Jump", "enter Idle"}));
  // The trigger was not used up by the exit-time return to Idle. It opens Idle to Jump one pass
  // later, since a pass takes a single transition here.
  EXPECT_EQ(Frames(1), (Events{"exit Idle", "enter Jump"}));
  EXPECT_EQ(Frames(2), (Events{"update Jump", "exit Jump", "enter Idle"}));
  EXPECT_EQ(Frames(1), (Events{"update Idle"}));
  animator.SetTrigger("Jump");
  // Withdraws the trigger before any pass has seen it, so Idle just goes on.
  animator.ResetTrigger("Jump");
  EXPECT_EQ(Frames(1), (Events{"update Idle"}));
}

TEST_F(AnimatorTest, IntFromAnyStateDoesNotReenterAndTheEnterHookClearsIt) {
  // Idle has to be entered before Atk is set: its enter hook would otherwise put the value back to
  // 0 in the first pass and no attack would start.
  Frames(1);
  animator.SetInteger("Atk", 2);
  EXPECT_EQ(Frames(1), (Events{"exit Idle", "enter Atk2"}));
  // "Atk" still holds 2, but a transition from any state does not restart the state it leads to.
  EXPECT_EQ(Frames(1), (Events{"update Atk2"}));
  EXPECT_EQ(animator.GetInteger("Atk"), 2);
  EXPECT_EQ(Frames(1), (Events{"exit Atk2", "enter Idle"}));
  // If Atk still held 2 here, the transition from any state would send Idle straight back to Atk2
  // in the next pass.
  EXPECT_EQ(animator.GetInteger("Atk"), 0);  // cleared by Idle's own behaviour
  EXPECT_EQ(Frames(2), (Events{"update Idle", "update Idle"}));
}

TEST_F(AnimatorTest, AnyStateTransitionsComeFirst) {
  Frames(1);
  animator.SetTrigger("Jump");
  animator.SetTrigger("Die");
  // Idle to Jump and the any-state transition to Die are both open in this pass, and Die is the
  // one taken.
  EXPECT_EQ(Frames(1), (Events{"exit Idle", "enter Die"}));
  // Eight passes are 2 s, twice the length of Die. A state that does not loop and has no way out
  // keeps getting updates after its end.
  EXPECT_EQ(Frames(8), (Events(8, "update Die")));  // no exit from Die; Jump waits in vain
}

TEST_F(AnimatorTest, BoolConditionsBothWays) {
  Frames(1);
  animator.SetBool("Idle", false);
  EXPECT_EQ(Frames(1), (Events{"exit Idle", "enter Run"}));
  EXPECT_FALSE(animator.GetBool("Idle"));
  animator.SetBool("Idle", true);
  EXPECT_EQ(Frames(1), (Events{"exit Run", "enter Idle"}));
}

TEST_F(AnimatorTest, ExitTimeScalesWithSpeedAndTimeScale) {
  struct Case {
    float animatorSpeed;
    float timeScale;
    int framesInAtk;  // passes spent in the 0.5 s state after the one that entered it
  };
  // Time in the state per pass is 0.25 s times speed times time scale: 0.25, 0.5 and 0.125 s for
  // the three cases. A 0.5 s state therefore lasts 2, 1 and 4 passes.
  for (const Case c : {Case{1.f, 1.f, 2}, Case{2.f, 1.f, 1}, Case{1.f, 0.5f, 4}}) {
    SCOPED_TRACE(testing::Message() << "speed " << c.animatorSpeed << " scale " << c.timeScale);
    animator.SetController(animator.Controller());
    animator.SetSpeed(c.animatorSpeed);
    Time::SetTimeScale(c.timeScale);
    Frames(1);
    animator.SetInteger("Atk", 1);
    Frames(1);
    ASSERT_EQ(animator.CurrentStateName(), "Atk1");
    // Stops one pass short of the exit. With speed 2 this asks for 0 frames, and the check below
    // sees Atk1 right after its entry.
    Frames(c.framesInAtk - 1);
    EXPECT_EQ(animator.CurrentStateName(), "Atk1");
    Frames(1);
    EXPECT_EQ(animator.CurrentStateName(), "Idle");
  }
}

TEST_F(AnimatorTest, TimeScaleZeroHoldsExitTime) {
  Frames(1);
  animator.SetInteger("Atk", 1);
  Frames(1);
  Time::SetTimeScale(0.f);
  Frames(10);
  EXPECT_EQ(animator.CurrentStateName(), "Atk1");
  // Ten passes at scale 0 added nothing, so the state time is still what it was on entry.
  EXPECT_FLOAT_EQ(animator.StateTime(), 0.f);
}

TEST_F(AnimatorTest, UnknownOrMistypedParameterIsLoggedAndIgnored) {
  Frames(1);
  log::Capture logs;
  animator.SetTrigger("Jmp");
  animator.SetBool("Atk", true);
  // Reading a bool as an int gives 0 and a warning, although Idle is true at this point.
  EXPECT_EQ(animator.GetInteger("Idle"), 0);
  // Asking whether a parameter exists logs nothing, so the list below has three texts and not
  // four.
  EXPECT_FALSE(animator.HasParameter("Jmp"));
  EXPECT_EQ(logs.Texts(), (std::vector<std::string>{
                              "Animator on Player: unknown parameter \"Jmp\"",
                              "Animator on Player: parameter \"Atk\" is an int, not a bool",
                              "Animator on Player: parameter \"Idle\" is a bool, not an int",
                          }));
  EXPECT_EQ(logs.Count(log::Level::Warning), 3u);
  // Neither rejected write opened a transition, and the machine stays in Idle.
  EXPECT_EQ(Frames(1), Events{"update Idle"});
  EXPECT_EQ(animator.GetInteger("Atk"), 0);
}

TEST_F(AnimatorTest, ShownAgainItStartsOverFromTheDefaultState) {
  Frames(1);
  animator.SetInteger("Atk", 1);
  Frames(1);
  node.SetActive(false);
  // Hiding the node stops the updates and calls no exit hook for Atk1 either.
  EXPECT_TRUE(Frames(3).empty());
  node.SetActive(true);
  // The half-played Atk1 is forgotten: Idle is entered as on the first pass, with no "exit Atk1"
  // before it.
  EXPECT_EQ(Frames(1), Events{"enter Idle"});
}

TEST_F(AnimatorTest, PlaySwitchesAtTheNextPass) {
  Frames(1);
  animator.Play("Run");
  // Play only records the request. The state changes, and the hooks run, in the next animation
  // pass.
  EXPECT_EQ(animator.CurrentStateName(), "Idle");
  EXPECT_EQ(Frames(1), (Events{"exit Idle", "enter Run"}));
  log::Capture logs;
  animator.Play("Fly");
  EXPECT_TRUE(logs.Has(log::Level::Warning, "Animator on Player: unknown state \"Fly\""));
}

TEST_F(AnimatorTest, HookThatDestroysTheAnimatorsNodeEndsThePassSafely) {
  Node& doomed = scene.CreateNode("Doomed");
  Animator& a = doomed.AddComponent<Animator>();
  a.SetController(AnimatorController::Parse(nlohmann::json::parse(R"({
    "behaviours": ["Recorder"],
    "parameters": [{"name": "Go", "type": "trigger"}],
    "states": [{"name": "A"}, {"name": "B", "behaviours": ["DestroyOnEnter", "Recorder"]}],
    "transitions": [{"from": "A", "to": "B", "conditions": [{"parameter": "Go"}]}]})"),
                                            "Doomed.json"));
  Frames(1);
  a.SetTrigger("Go");
  Events events = Frames(1);
  EXPECT_EQ(scene.Find("Doomed"), nullptr);
  // Idle's update of the other animator ran in the same pass; the doomed machine stopped at
  // the machine-wide hook before the one that destroyed it.
  EXPECT_EQ(events, (Events{"update Idle", "exit A", "enter B"}));
  // Only the fixture's own animator is still registered.
  EXPECT_EQ(AnimatorSystem::Count(), 1);
  EXPECT_EQ(Frames(1), Events{"update Idle"});
}

TEST_F(AnimatorTest, ExitTimeTransitionFollowsItsConditionWheneverItChanges) {
  // A -> B once A has played 0.5 s and Go is set; one pass is 0.25 s.
  struct Case {
    const char* name;
    int goOnAfter;   // frames before Go is set
    int goOffAfter;  // frames before Go is cleared again (0: never)
    int enteredAt;   // frame whose pass enters B (0: never within 8)
  };
  // A is entered in frame 1 at time 0 and stands at 0.25 s in frame 2 and at 0.5 s in frame 3,
  // where the exit time is first met. Go set before frame 2 therefore waits until frame 3; Go set
  // before frame 5 finds the time long past and switches in that same frame; Go set before frame 2
  // and cleared before frame 3 never meets it.
  const Case cases[] = {
      {"set before it is due", 1, 0, 3},
      {"set once it is overdue", 4, 0, 5},
      {"set, then cleared before it is due", 1, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Node& n = scene.CreateNode(c.name);
    Animator& a = n.AddComponent<Animator>();
    a.SetController(AnimatorController::Parse(nlohmann::json::parse(R"({
      "behaviours": ["Recorder"], "parameters": [{"name": "Go", "type": "bool", "default": false}],
      "states": [{"name": "A", "length": 1}, {"name": "B", "length": 1}],
      "transitions": [{"from": "A", "to": "B", "exitTime": 0.5, "conditions": [{"parameter": "Go"}]}]})"),
                                              "Timed.json"));
    // The typed empty pointer selects the overload that takes a controller rather than a path.
    // Without a controller the fixture's animator calls no hooks.
    animator.SetController(std::shared_ptr<const AnimatorController>());  // only the machine under test speaks
    int entered = 0;
    for (int frame = 1; frame <= 8; ++frame) {
      // A change due after n frames is made just before frame n + 1 runs.
      if (frame == c.goOnAfter + 1) a.SetBool("Go", true);
      if (c.goOffAfter > 0 && frame == c.goOffAfter + 1) a.SetBool("Go", false);
      const Events events = Frames(1);
      // Keeps the first frame that entered B; 0 stays as the mark for never.
      if (entered == 0 && std::find(events.begin(), events.end(), "enter B") != events.end()) entered = frame;
    }
    EXPECT_EQ(entered, c.enteredAt);
    // Otherwise this machine's Recorder would go on writing into the log of the next case.
    DestroyImmediate(n);
  }
}

TEST_F(AnimatorTest, HookThatReplacesTheControllerEndsTheOldMachinesPass) {
  Node& swapper = scene.CreateNode("Swapper");
  Animator& a = swapper.AddComponent<Animator>();
  gReplacement = AnimatorController::Parse(nlohmann::json::parse(R"({
    "behaviours": ["Recorder"], "states": [{"name": "New"}]})"), "New.json");
  a.SetController(AnimatorController::Parse(nlohmann::json::parse(R"({
    "behaviours": ["SwapOnEnter", "Recorder"], "states": [{"name": "Old"}]})"), "Old.json"));
  // The old machine's hook finished on its own (kept) behaviour and state; the old machine's
  // other behaviour heard nothing; the new machine enters its state at the next pass.
  EXPECT_EQ(Frames(1), (Events{"enter Idle", "swapped in Old 1"}));
  // The replacement's default state is selected at once, inside the hook, but its own enter hook
  // waits for the next frame.
  EXPECT_EQ(a.CurrentStateName(), "New");
  EXPECT_EQ(Frames(1), (Events{"update Idle", "enter New"}));
  EXPECT_EQ(Frames(1), (Events{"update Idle", "update New"}));
  // The global would otherwise hold on to this controller after the test.
  gReplacement.reset();
}

// Malformed controllers: each is a load error naming the file and the field.
struct BadController {
  const char* name;
  const char* text;
  // Compared as a prefix, so a case can leave out the end of a message, as Syntax does with the
  // JSON parser's own wording.
  const char* error;
};

class MalformedControllerTest : public ::testing::TestWithParam<BadController> {
 protected:
  void SetUp() override {
    (void)kRegistered;
    // The tests of this fixture reuse the name Anim/Bad for different texts, so a cached result
    // must not carry over from one to the next.
    Resources::SetRoots({dir.Path()});  // also empties the asset cache
  }
  void Write(const std::string& path, const std::string& text) {
    // Opening an output file does not create its folder, so Anim has to exist first.
    std::filesystem::create_directories((dir / path).parent_path());
    // The temporary stream is closed at the end of this statement, so the text is on disk before a
    // test loads it.
    std::ofstream(dir / path) << text;
  }
  sftest::TempDir dir;
};

TEST_P(MalformedControllerTest, IsALoadErrorNamingFileAndField) {
  const BadController& c = GetParam();
  Write("Anim/Bad.json", c.text);
  try {
    AnimatorController::Load("Anim/Bad");
    FAIL() << "loaded";
  } catch (const LoadError& e) {
    // rfind from position 0 can match only at the very start, which makes this a test for a
    // prefix.
    EXPECT_EQ(std::string(e.what()).rfind(c.error, 0), 0u) << e.what();
  }
}

// The odd spellings are what is being tested: "lenght" is the unknown key, "Jmp" the unknown
// parameter and "atLeast" the unsupported mode, and correcting them would break their cases. The
// last argument builds test names from the name field, so names must be unique and use only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, MalformedControllerTest,
    ::testing::Values(
        BadController{"Syntax", R"({"states": [)", "Anim/Bad.json: "},
        BadController{"NoStates", R"({"states": []})", "Anim/Bad.json: states: a controller needs at least one state"},
        BadController{"NotAnObject", R"([1, 2])", "Anim/Bad.json: expected an object"},
        BadController{"UnknownKey", R"({"states": [{"name": "A", "lenght": 1}]})",
                      "Anim/Bad.json: states[0].lenght: unknown key"},
        BadController{"BadLength", R"({"states": [{"name": "A", "length": 0}]})",
                      "Anim/Bad.json: states[0].length: expected a positive number of seconds"},
        BadController{"DuplicateState", R"({"states": [{"name": "A"}, {"name": "A"}]})",
                      "Anim/Bad.json: states[1].name: duplicate state \"A\""},
        BadController{"UnknownDefault", R"({"defaultState": "B", "states": [{"name": "A"}]})",
                      "Anim/Bad.json: defaultState: unknown state \"B\""},
        BadController{"BadParameterType", R"({"parameters": [{"name": "X", "type": "float"}], "states": [{"name": "A"}]})",
                      "Anim/Bad.json: parameters[0].type: expected \"bool\", \"int\" or \"trigger\""},
        BadController{"UnknownTarget",
                      R"({"states": [{"name": "A"}], "transitions": [{"from": "A", "to": "Z", "exitTime": true}]})",
                      "Anim/Bad.json: transitions[0].to: unknown state \"Z\""},
        BadController{"UnknownParameter",
                      R"({"parameters": [{"name": "Jump", "type": "trigger"}], "states": [{"name": "A"}],
                          "transitions": [{"from": "*", "to": "A", "conditions": [{"parameter": "Jmp"}]}]})",
                      "Anim/Bad.json: transitions[0].conditions[0].parameter: unknown parameter \"Jmp\""},
        BadController{"BadIntMode",
                      R"({"parameters": [{"name": "Atk", "type": "int"}], "states": [{"name": "A"}],
                          "transitions": [{"from": "*", "to": "A",
                                           "conditions": [{"parameter": "Atk", "mode": "atLeast", "value": 1}]}]})",
                      "Anim/Bad.json: transitions[0].conditions[0].mode: expected"},
        BadController{"NeverFires", R"({"states": [{"name": "A"}], "transitions": [{"from": "A", "to": "A"}]})",
                      "Anim/Bad.json: transitions[0]: a transition needs conditions or an exit time"},
        BadController{"UnknownBehaviour", R"({"states": [{"name": "A", "behaviours": ["Nobody"]}]})",
                      "Anim/Bad.json: states[0].behaviours[0]: unknown state behaviour \"Nobody\""}),
    [](const auto& info) { return std::string(info.param.name); });

// Uses the parameterized fixture as a plain test, only for its folder and Write(). It has no
// parameter, so GetParam() must not be called here.
TEST_F(MalformedControllerTest, AnimatorLogsTheErrorAndTheRegisteredFieldThrows) {
  Write("Anim/Bad.json", R"({"states": [{"name": "A", "length": -1}]})");
  Write("Anim/Good.json", R"({"states": [{"name": "Idle"}]})");
  App app;
  Animator& a = app.GetScene().CreateNode("N").AddComponent<Animator>();
  {
    log::Capture logs;
    // Both calls return false but are reported differently: a file that fails to load logs the
    // loader's message with its field, while a missing file logs a message naming the animator's
    // node.
    EXPECT_FALSE(a.SetController("Anim/Bad"));
    EXPECT_FALSE(a.SetController("Anim/Missing"));
    EXPECT_EQ(logs.Texts(),
              (std::vector<std::string>{
                  "Asset load error: Anim/Bad.json: states[0].length: expected a positive number of seconds",
                  "Animator on N: no animator controller \"Anim/Missing\""}));
    EXPECT_EQ(a.CurrentStateName(), "");
  }

  // The prefab field of the registered type loads the same way, throwing instead of logging.
  const ComponentType* type = ComponentRegistry::Instance().Find("Animator");
  ASSERT_NE(type, nullptr);
  auto made = type->make();
  // A minimal resolver for calling field setters without a real prefab. Defer runs its work at
  // once, and Where supplies the "Prefab.json: " prefix that the expected error begins with.
  struct NoRefs : RefResolver {
    Node* ResolveNode(const std::string&) override { return nullptr; }
    void Defer(std::function<void()> f) override { f(); }
    std::string Where(const std::string& field) const override { return "Prefab.json: " + field; }
  } resolver;
  const auto* controller = type->FindField("controller");
  ASSERT_NE(controller, nullptr);
  try {
    (*controller)(*made, "Anim/Bad", resolver);
    // Records the failure and carries on; FAIL() would return and skip the checks after this
    // block.
    ADD_FAILURE() << "loaded";
  } catch (const LoadError& e) {
    // The text is built from the outside in: the prefab's file and field from Where, then the
    // controller's file and field from the loader.
    EXPECT_STREQ(e.what(),
                 "Prefab.json: controller: Anim/Bad.json: states[0].length: expected a positive number of seconds");
  }
  EXPECT_THROW((*controller)(*made, "Anim/Missing", resolver), LoadError);
  (*controller)(*made, "Anim/Good", resolver);
  (*type->FindField("speed"))(*made, 0.5, resolver);
  auto& animatorMade = dynamic_cast<Animator&>(*made);
  // The instance was made without a node and no frame has run; setting the controller is enough to
  // select the state.
  EXPECT_EQ(animatorMade.CurrentStateName(), "Idle");
  EXPECT_FLOAT_EQ(animatorMade.Speed(), 0.5f);
}

// The shipped controllers: every attack index plays its state once and comes back to Idle.
TEST(ShippedControllers, AttackIndicesPlayOnceAndReturnToIdle) {
  (void)kRegistered;
  for (const char* path : {"Anim/Player", "Anim/Enemy"}) {
    SCOPED_TRACE(path);
    EngineState::Reset();  // each controller from the start, as in a test of its own
    App app;
    Animator& a = app.GetScene().CreateNode("Figure").AddComponent<Animator>();
    ASSERT_TRUE(a.SetController(path));
    app.Step(kDt);
    for (int atk = 1; atk <= 6; ++atk) {
      a.SetInteger("Atk", atk);
      app.Step(kDt);
      EXPECT_EQ(a.CurrentStateName(), "Atk" + std::to_string(atk));
      // Eight passes give 2 s of play at normal speed. A shipped attack that takes longer to get
      // back to Idle fails here.
      app.Run(8, kDt);
      EXPECT_EQ(a.CurrentStateName(), "Idle");
      // With Atk still set, the next round could not tell a new attack from a repeat of the old
      // one.
      EXPECT_EQ(a.GetInteger("Atk"), 0);
    }
  }
}

TEST_F(MalformedControllerTest, PrefabsNameTheAnimatorAndItsController) {
  Write("Anim/Bad.json", R"({"states": [{"name": "A"}], "transitions": [{"from": "A", "to": "B", "exitTime": true}]})");
  Write("Anim/Good.json", R"({"states": [{"name": "Rest"}]})");
  // Builds a one-component prefab in memory. The controller path is pasted into the JSON text as
  // it is, so it must not contain quotes or backslashes.
  auto prefab = [](const char* controller) {
    return Prefab("Figure", "Figure.json",
                  nlohmann::json::parse(std::string(R"({"name": "Figure", "components": [
                    {"type": "Animator", "controller": ")") + controller + R"(", "speed": 2}]})"));
  };
  try {
    prefab("Anim/Bad").Build();
    ADD_FAILURE() << "built";
  } catch (const LoadError& e) {
    const std::string text = e.what();
    EXPECT_NE(text.find("Figure.json"), std::string::npos) << text;
    // Building the prefab has to keep the loader's whole message and add the prefab's own file, so
    // that both files can be found from one error.
    EXPECT_NE(text.find("controller: Anim/Bad.json: transitions[0].to: unknown state \"B\""), std::string::npos)
        << text;
  }
  App app;
  Node* figure = Instantiate(prefab("Anim/Good"));
  ASSERT_NE(figure, nullptr);
  Animator* a = figure->GetComponent<Animator>();
  ASSERT_NE(a, nullptr);
  EXPECT_FLOAT_EQ(a->Speed(), 2.f);
  // The first step makes the machine enter Rest, its only state and therefore its default.
  app.Step(kDt);
  EXPECT_TRUE(a->IsInState("Rest"));
}
