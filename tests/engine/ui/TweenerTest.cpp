/*
 * Steps tweener components through app frames and checks the position, scale, alpha or colour they
 * drive on their node. A tweener added to a node starts playing at once, so most tests fill it in
 * while a unique_ptr still holds it and then hand it over. The others add it first, switch it off,
 * set its fields and start it with PlayForward. From there each frame's time, after delay and time
 * scale, moves the progress, and style and direction decide what happens at either end.
 */
#include "UiFixture.h"

#include <memory>

#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Tweener.h"

using namespace engine;
using namespace engine::ui;

namespace {

class TweenerTest : public uitest::UiTest {
 protected:
  void TearDown() override {
    UiTest::TearDown();
  }
  // A position tweener 0 → 100 on x over 1 s, linear, added (and so playing) now.
  TweenPosition& Mover(float delay = 0.f, Tweener::Style style = Tweener::Style::Once) {
    // The listener is attached before the node takes the tweener, so no finish can be missed. The
    // duration stays at its default.
    auto t = std::make_unique<TweenPosition>();
    t->to = {100, 0, 0};
    t->delay = delay;
    t->style = style;
    t->onFinished.AddListener([this] { ++finished; });
    // The node owns the tweener from here on; the cast only restores the type that the move into
    // AddComponent hides.
    return static_cast<TweenPosition&>(node.AddComponent(std::move(t)));
  }
  // Reads the fixture's own node, so tweeners that a test puts on other nodes don't show here.
  float X() const { return node.LocalPosition().x; }
  // Steps `n` frames of 0.25 s.
  void Quarter(int n = 1) { app.Run(n, 0.25f); }

  Node& node = scene.CreateNode("n");
  int finished = 0;
};

}  // namespace

TEST_F(TweenerTest, PlaysForwardOnceThenSwitchesItselfOff) {
  TweenPosition& t = Mover();
  Quarter();
  EXPECT_FLOAT_EQ(X(), 25.f);
  Quarter(3);
  EXPECT_FLOAT_EQ(X(), 100.f);
  EXPECT_FALSE(t.Enabled());
  EXPECT_EQ(finished, 1);
  // More frames after the end must neither move the node nor call the listener again.
  Quarter(2);
  EXPECT_FLOAT_EQ(X(), 100.f);
  EXPECT_EQ(finished, 1);
}

TEST_F(TweenerTest, PlayReverseRunsBackFromWhereItIs) {
  TweenPosition& t = Mover();
  Quarter(2);
  // Play turns round at 50, so two quarters bring it to 0, not four.
  t.PlayReverse();
  Quarter();
  EXPECT_FLOAT_EQ(X(), 25.f);
  Quarter();
  EXPECT_FLOAT_EQ(X(), 0.f);
  EXPECT_FALSE(t.Enabled());
  EXPECT_EQ(t.PlayDirection(), Tweener::Direction::Reverse);
  // Forward again from the start; a finished forward play asked to play forward stays at its end.
  t.PlayForward();
  Quarter(4);
  EXPECT_FLOAT_EQ(X(), 100.f);
  t.PlayForward();
  Quarter();
  EXPECT_FLOAT_EQ(X(), 100.f);
  // One finish at the start in reverse, one at the end going forward, and one more from the last
  // PlayForward, which had nothing left to play but still finished. The first forward play was
  // turned round halfway and counts for nothing.
  EXPECT_EQ(finished, 3);
}

TEST_F(TweenerTest, ResetToBeginningJumpsToTheStartOfTheCurrentDirection) {
  TweenPosition& t = Mover();
  Quarter(2);
  t.ResetToBeginning();
  // The reset writes the start value at once, without waiting for a frame, and leaves the tweener
  // playing.
  EXPECT_FLOAT_EQ(X(), 0.f);
  EXPECT_TRUE(t.Enabled());
  Quarter();
  EXPECT_FLOAT_EQ(X(), 25.f);
  t.PlayReverse();
  t.ResetToBeginning();
  // In reverse the start is the "to" end, so the reset jumps to 100 and factor 1.
  EXPECT_FLOAT_EQ(X(), 100.f);
  EXPECT_FLOAT_EQ(t.TweenFactor(), 1.f);
}

TEST_F(TweenerTest, DelayIsWaitedAtFirstPlayAndAfterEachReset) {
  TweenPosition& t = Mover(0.5f);
  // These two frames use up the 0.5 s delay exactly, so the next one is the first to move the
  // node.
  Quarter(2);
  EXPECT_FLOAT_EQ(X(), 0.f);
  Quarter();
  EXPECT_FLOAT_EQ(X(), 25.f);
  app.Step(0.35f);  // part of a frame past the delay counts
  // 0.25 s and 0.35 s of play make 60. The check allows a small error because 0.35, unlike the
  // quarters, isn't exact in binary.
  EXPECT_NEAR(X(), 60.f, 1e-4f);
  t.ResetToBeginning();
  // The reset brings the delay back, so two frames pass at 0 again.
  Quarter(2);
  EXPECT_FLOAT_EQ(X(), 0.f);
  // Switching off and on again resumes without another delay.
  Quarter();
  t.SetEnabled(false);
  Quarter();
  t.SetEnabled(true);
  Quarter();
  // One quarter before the switch-off and one after it; the frame between them counts for nothing.
  EXPECT_FLOAT_EQ(X(), 50.f);
}

TEST_F(TweenerTest, SwitchedOffTweenerHoldsStill) {
  TweenPosition& t = Mover();
  Quarter();
  t.SetEnabled(false);
  Quarter(4);
  EXPECT_FLOAT_EQ(X(), 25.f);
  EXPECT_EQ(finished, 0);
}

TEST_F(TweenerTest, LoopAndPingPongStyles) {
  TweenPosition& loop = Mover(0.f, Tweener::Style::Loop);
  // 1.25 s is one whole period and a quarter, which wraps to 25.
  Quarter(5);
  EXPECT_FLOAT_EQ(X(), 25.f);
  EXPECT_TRUE(loop.Enabled());
  loop.SetEnabled(false);

  Node& other = scene.CreateNode("pp");
  auto& pp = other.AddComponent<TweenScale>();
  // Added without prepared settings, it would play with its defaults; PlayForward switches it on
  // again once the fields are set.
  pp.SetEnabled(false);
  pp.from = glm::vec3(1.f);
  pp.to = glm::vec3(2.f);
  pp.style = Tweener::Style::PingPong;
  pp.PlayForward();
  Quarter(5);  // up to 2 at 1 s, back to 1.75 at 1.25 s
  EXPECT_FLOAT_EQ(other.LocalScale().x, 1.75f);
  EXPECT_EQ(pp.PlayDirection(), Tweener::Direction::Reverse);
  // At 2.25 s in all it has turned round at 1 as well and is a quarter of the way up again.
  Quarter(4);
  EXPECT_FLOAT_EQ(other.LocalScale().x, 1.25f);
  EXPECT_EQ(pp.PlayDirection(), Tweener::Direction::Forward);
  // Only the loop has the listener: passing its end is not a finish.
  EXPECT_EQ(finished, 0);
}

TEST_F(TweenerTest, ScaledTimeUnlessTheTweenerIgnoresTimeScale) {
  TweenPosition& scaled = Mover();
  Node& other = scene.CreateNode("u");
  auto u = std::make_unique<TweenPosition>();
  u->to = {100, 0, 0};
  u->ignoreTimeScale = true;
  other.AddComponent(std::move(u));
  // Scaled time now stands still, so only the tweener that ignores the scale moves.
  Time::SetTimeScale(0.f);
  Quarter();
  EXPECT_FLOAT_EQ(X(), 0.f);
  EXPECT_FLOAT_EQ(other.LocalPosition().x, 25.f);
  Time::SetTimeScale(2.f);
  Quarter();
  // At scale 2 the 0.25 s frame is worth 0.5 s.
  EXPECT_FLOAT_EQ(X(), 50.f);
  EXPECT_TRUE(scaled.Enabled());
}

TEST_F(TweenerTest, EaseShapesTheProgress) {
  auto t = std::make_unique<TweenPosition>();
  t->to = {100, 0, 0};
  t->ease = Ease::InQuad;
  node.AddComponent(std::move(t));
  app.Step(0.5f);
  // Half the time squared is 0.25, so x is at 25 rather than 50.
  EXPECT_FLOAT_EQ(X(), 25.f);
}

TEST_F(TweenerTest, AlphaDrivesTheGroupWhenThereIsOneElseTheGraphic) {
  Node& grouped = Add("grouped", nullptr);
  auto& group = grouped.AddComponent<CanvasGroup>();
  auto& groupedImage = grouped.AddComponent<Image>();
  Node& plain = Add("plain", nullptr);
  auto& plainImage = plain.AddComponent<Image>();
  for (Node* n : {&grouped, &plain}) {
    auto fade = std::make_unique<TweenAlpha>();
    fade->from = 1.f;
    fade->to = 0.f;
    n->AddComponent(std::move(fade));
  }
  Quarter();
  EXPECT_FLOAT_EQ(group.Alpha(), 0.75f);
  // With a group present the image's own alpha stays untouched, so the fade isn't applied twice.
  EXPECT_FLOAT_EQ(groupedImage.Alpha(), 1.f);
  EXPECT_FLOAT_EQ(plainImage.Alpha(), 0.75f);

  auto tint = std::make_unique<TweenColor>();
  tint->from = {1, 1, 1, 1};
  tint->to = {1, 0, 0, 1};
  plain.AddComponent(std::move(tint));
  // The tint was added a frame after the fade and runs on its own time: two quarters take green
  // from 1 to 0.5.
  Quarter(2);
  EXPECT_FLOAT_EQ(plainImage.Color().g, 0.5f);
}

TEST_F(TweenerTest, KeptTargetIsFoundAgainOnceDestroyed) {
  Node& faded = Add("faded", nullptr);
  auto& group = faded.AddComponent<CanvasGroup>();
  auto& fadedImage = faded.AddComponent<Image>();
  auto fade = std::make_unique<TweenAlpha>();
  fade->from = 1.f;
  fade->to = 0.f;
  faded.AddComponent(std::move(fade));
  Node& tinted = Add("tinted", nullptr);
  auto& tintedImage = tinted.AddComponent<Image>();
  auto tint = std::make_unique<TweenColor>();
  tint->from = {1, 1, 1, 1};
  tint->to = {1, 0, 0, 1};
  tinted.AddComponent(std::move(tint));
  Quarter();
  EXPECT_FLOAT_EQ(group.Alpha(), 0.75f);
  EXPECT_FLOAT_EQ(tintedImage.Color().g, 0.75f);

  // The group goes: the fade moves on to the graphic. The tint loses its graphic and drives
  // nothing until another one comes.
  scene.DestroyImmediate(group);
  scene.DestroyImmediate(tintedImage);
  Quarter();
  EXPECT_FLOAT_EQ(fadedImage.Alpha(), 0.5f);
  auto& label = tinted.AddComponent<Label>();
  Quarter();
  // The tint's time ran on while it had nothing to drive, so the new label joins at 0.75 s instead
  // of starting over.
  EXPECT_FLOAT_EQ(label.Color().g, 0.25f);
}

TEST_F(TweenerTest, CreationHookSeesTheAuthoredSettings) {
  struct Seen {
    TweentriggerType type;
    int group;
    bool loop, pause;
  };
  std::vector<Seen> seen;
  // The hook runs inside AddComponent, once the fields are set, and may itself add components to
  // the same node.
  Tweener::SetCreationHook([&](Tweener& t) {
    seen.push_back({t.triggerType, t.triggerGroup, t.isNewLoop, t.isPlayerPause});
    if (t.triggerType == TweentriggerType::_onOpen) t.GetNode().AddComponent<CanvasGroup>();
  });
  auto t = std::make_unique<TweenScale>();
  t->triggerType = TweentriggerType::_onOpen;
  t->triggerGroup = 2;
  t->isNewLoop = true;
  t->isPlayerPause = true;
  node.AddComponent(std::move(t));
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].type, TweentriggerType::_onOpen);
  EXPECT_EQ(seen[0].group, 2);
  EXPECT_TRUE(seen[0].loop);
  EXPECT_TRUE(seen[0].pause);
  EXPECT_NE(node.GetComponent<CanvasGroup>(), nullptr);
  // Layout files store the trigger type as a number, so renumbering the enum would change what
  // they mean.
  EXPECT_EQ(static_cast<int>(TweentriggerType::_onRefresh), 5);
}

TEST_F(TweenerTest, ZeroDurationFinishesInOneFrame) {
  auto t = std::make_unique<TweenPosition>();
  t->to = {100, 0, 0};
  t->duration = 0.f;
  auto& added = node.AddComponent(std::move(t));
  // With no duration, a frame of any length, even 0.01 s, must reach the end and switch the
  // tweener off.
  app.Step(0.01f);
  EXPECT_FLOAT_EQ(X(), 100.f);
  EXPECT_FALSE(added.Enabled());
}

// A frame many periods long (a tiny authored duration, a long hitch) lands where the repeat
// says, in one step, and the ping-pong still knows which way it is heading.
TEST_F(TweenerTest, AFrameOfManyPeriodsFoldsIntoOne) {
  struct Case {
    const char* what;
    Tweener::Style style;
    float duration, dt;
    // A negative value means that the exact position isn't checked, only that it lies between 0
    // and 100.
    float x;  // expected position
    Tweener::Direction direction;
  };
  // After 2 whole periods the ping-pong is back at the start heading forward, so 0.25 more gives
  // 25. After 3 it is at the far end heading back, so 0.25 more gives 75.
  const Case cases[] = {
      {"ping-pong, 2.25 periods", Tweener::Style::PingPong, 1.f, 2.25f, 25.f, Tweener::Direction::Forward},
      {"ping-pong, 3.25 periods", Tweener::Style::PingPong, 1.f, 3.25f, 75.f, Tweener::Direction::Reverse},
      {"ping-pong, tiny duration", Tweener::Style::PingPong, 1e-10f, 0.25f, -1.f, Tweener::Direction::Forward},
      {"loop, tiny duration", Tweener::Style::Loop, 1e-10f, 0.25f, -1.f, Tweener::Direction::Forward},
  };
  for (const Case& c : cases) {
    Node& n = scene.CreateNode(c.what);
    auto& t = n.AddComponent<TweenPosition>();
    t.SetEnabled(false);
    t.to = {100, 0, 0};
    t.duration = c.duration;
    t.style = c.style;
    t.PlayForward();
    app.Step(c.dt);
    const float x = n.LocalPosition().x;
    if (c.x >= 0.f) {
      EXPECT_NEAR(x, c.x, 1e-3f) << c.what;
      EXPECT_EQ(t.PlayDirection(), c.direction) << c.what;
    } else {
      // 0.25 s holds about 2.5 billion periods of 1e-10 s, too many for a float to keep the
      // fraction, so position and direction can't be foretold.
      EXPECT_TRUE(x >= 0.f && x <= 100.f) << c.what << ": " << x;
    }
    EXPECT_TRUE(t.Enabled()) << c.what;
    // Keeps this case's tweener out of the frames that the later cases step.
    n.SetActive(false);
  }
}
