// Tweener players of the layouts: loops, opening replays, groups; the depth scaler.
#include <gtest/gtest.h>

#include "engine/core/App.h"
#include "engine/core/Time.h"
#include "engine/ui/Tweener.h"
#include "screens/ScreenTypes.h"
#include "screens/TweenHelpers.h"

namespace {

using engine::ui::TweenScale;
using engine::ui::Tweener;
using Trigger = engine::ui::TweentriggerType;

class TweenHelpersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterScreenTypes();
  }

  // A tweener that counts the times it is played from its start.
  struct Counted {
    TweenScale* tween;
  };
  TweenScale& AddScale(engine::Node& n, float delay, bool loop, Trigger trigger = Trigger::NON) {
    // The tween is filled in before it is attached, so code that runs on attaching or showing sees
    // the final delay, loop flag and trigger. The node then takes ownership, and ref still points
    // at the same object because only the pointer moves.
    auto tw = std::make_unique<TweenScale>();
    tw->delay = delay;
    tw->duration = 0.05f;
    tw->isNewLoop = loop;
    tw->triggerType = trigger;
    tw->from = glm::vec3(0.f);
    tw->to = glm::vec3(1.f);
    TweenScale& ref = *tw;
    n.AddComponent(std::move(tw));
    return ref;
  }

  engine::App app;
  engine::Scene& scene = app.GetScene();
};

// Seconds at which the loop replays, sampled each frame as the tween restarting (factor to 0).
std::vector<double> ReplayTimes(engine::App& app, Tweener& t, float seconds) {
  std::vector<double> out;
  float last = t.TweenFactor();
  for (int i = 0; i < static_cast<int>(seconds * 100); ++i) {
    app.Step(0.01f);
    const float f = t.TweenFactor();
    // Within one play the factor rises or holds, so a drop means a restart. A replay is noticed
    // only if the factor had risen above its new value, and its time is accurate to one 0.01 s
    // frame.
    if (f < last) out.push_back(engine::Time::TimeSinceStart());
    last = f;
  }
  return out;
}

TEST_F(TweenHelpersTest, LoopFlaggedTweenersReplayTogetherOncePerSumOfDelays) {
  engine::Node& n = scene.CreateNode("Pulse", nullptr);
  // Hidden while the tweeners are added, so that showing the node finds the full set and the loop
  // can sum their delays.
  n.SetActive(false);
  TweenScale& a = AddScale(n, 0.5f, true);
  AddScale(n, 1.5f, true);
  AddScale(n, 9.f, false);  // not loop-flagged: neither counted nor replayed
  n.SetActive(true);
  auto* loop = n.GetComponent<TweenLoop>();
  ASSERT_NE(loop, nullptr);
  // Both flagged tweeners share one loop component, with a period of 0.5 + 1.5 = 2 s; the 9 s of
  // the unflagged one is left out.
  EXPECT_EQ(n.GetComponents<TweenLoop>().size(), 1u);
  EXPECT_FLOAT_EQ(loop->mLoopTime, 2.f);
  app.Step(0.01f);
  a.SetTweenFactor(1.f);  // as if it had played through
  const auto times = ReplayTimes(app, a, 4.5f);
  // With a period of 2 s, a window of about 4.5 s holds the replays at 2 and 4 but not the one at
  // 6.
  ASSERT_EQ(times.size(), 2u);
  EXPECT_NEAR(times[0], 2.0, 0.03);
  EXPECT_NEAR(times[1], 4.0, 0.03);
}

TEST_F(TweenHelpersTest, HidingEndsTheLoopAndShowingStartsANewOne) {
  engine::Node& n = scene.CreateNode("Pulse");
  n.SetActive(false);
  TweenScale& a = AddScale(n, 0.f, true);
  n.SetActive(true);
  // Zero period: replays every frame.
  app.Step(0.01f);
  // Without a replay the next frame would add 0.01 / 0.05 = 0.2 and reach 0.7, so a value below
  // 0.5 shows that the tween restarted.
  a.SetTweenFactor(0.5f);
  app.Step(0.01f);
  EXPECT_LT(a.TweenFactor(), 0.5f);
  n.SetActive(false);
  // The loop's routine must end with hiding; if it lived on, showing the node again would leave
  // two running instead of the one expected below.
  EXPECT_EQ(scene.Routines().Count(), 0u);
  n.SetActive(true);
  EXPECT_EQ(scene.Routines().Count(), 1u);
}

TEST_F(TweenHelpersTest, AnOpeningTweenerReplaysEachTimeItsNodeIsShown) {
  engine::Node& n = scene.CreateNode("Window");
  n.SetActive(false);
  TweenScale& t = AddScale(n, 0.f, false, Trigger::_onOpen);
  n.SetActive(true);
  auto* open = n.GetComponent<TweenOpen>();
  ASSERT_NE(open, nullptr);
  EXPECT_EQ(open->tween.Get(), &t);
  // Runs 0.2 s, well past the 0.05 s duration, so the tween is finished before it is shown again.
  app.Run(20, 0.01f);
  EXPECT_FLOAT_EQ(t.TweenFactor(), 1.f);
  n.SetActive(false);
  n.SetActive(true);
  // No frame runs between showing and this check, so the rewind has to happen in the activation
  // itself.
  EXPECT_FLOAT_EQ(t.TweenFactor(), 0.f);
  EXPECT_TRUE(t.Enabled());
}

TEST_F(TweenHelpersTest, AnElementPlaysOnlyTheTweenersOfItsTypeAndGroup) {
  engine::Node& root = scene.CreateNode("Root");
  engine::Node& child = scene.CreateNode("Child", &root);
  // One tweener fits both type and group. The other two each miss on one count: otherGroup keeps
  // its default group, and otherType has the right group but a different trigger.
  TweenScale& match = AddScale(child, 0.f, false, Trigger::_onClick);
  match.triggerGroup = 2;
  TweenScale& otherGroup = AddScale(root, 0.f, false, Trigger::_onClick);
  TweenScale& otherType = AddScale(child, 0.f, false, Trigger::_selected);
  otherType.triggerGroup = 2;
  for (Tweener* t : {static_cast<Tweener*>(&match), static_cast<Tweener*>(&otherGroup), static_cast<Tweener*>(&otherType)}) {
    // Parked disabled at the halfway point, so that being played shows up both as enabled and as a
    // factor back at 0.
    t->SetEnabled(false);
    t->SetTweenFactor(0.5f);
  }
  // Construction gathers the tweeners of the root and its child, whether they match or not, hence
  // three in the list, and plays just the matching one.
  TweenElement element(root, Trigger::_onClick, /*isReset=*/false, /*isForward=*/true, 2);
  EXPECT_EQ(element.listTween.size(), 3u);
  EXPECT_TRUE(match.Enabled());
  EXPECT_FLOAT_EQ(match.TweenFactor(), 0.f);
  EXPECT_FALSE(otherGroup.Enabled());
  EXPECT_FALSE(otherType.Enabled());
  element.StopTween(Trigger::_onClick, 2);
  EXPECT_FALSE(match.Enabled());
  EXPECT_EQ(element.DoClear(), nullptr);
  EXPECT_TRUE(element.listTween.empty());
}

TEST_F(TweenHelpersTest, DepthScaleFollowsTheRecordedScaleWithoutCompounding) {
  engine::Node& root = scene.CreateNode("Particles");
  engine::Node& a = scene.CreateNode("A", &root);
  a.SetLocalScale({1.f, 2.f, 0.5f});
  auto& scaler = root.AddComponent<ParticleRootScale>();
  // Records the child's own scale, which the later calls multiply, so it has to come first.
  scaler.Init();
  scaler.SetScaleZ(2.f);
  // Applied to the recorded depth: 0.5 × 3 = 1.5. Building on the previous result of 1 would give
  // 3.
  scaler.SetScaleZ(3.f);
  EXPECT_EQ(a.LocalScale(), glm::vec3(1.f, 2.f, 1.5f));
}

}  // namespace
