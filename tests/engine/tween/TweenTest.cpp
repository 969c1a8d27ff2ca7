#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/App.h"
#include "engine/core/Time.h"
#include "engine/tween/Tween.h"
#include "engine/tween/TweenSystem.h"

using namespace engine;

namespace {

constexpr float kDt = 0.25f;  // exact in binary: elapsed times add up without drift

// Stand-in for the UI toolkit's image and group-alpha components.
class FakeImage : public Component {
 public:
  float FillAmount() const { return fill; }
  void SetFillAmount(float v) { fill = v; }
  glm::vec4 Color() const { return color; }
  void SetColor(const glm::vec4& c) { color = c; }
  float fill = 1.f;
  glm::vec4 color{1.f};
};
class FakeGroup : public Component {
 public:
  float Alpha() const { return alpha; }
  void SetAlpha(float v) { alpha = v; }
  float alpha = 1.f;
};

class TweenTest : public ::testing::Test {
 protected:
  void Frames(int n) { app.Run(n, kDt); }

  App app;
  Scene& scene = app.GetScene();
  Node& node = scene.CreateNode("mover");
};

void ExpectVec(const glm::vec3& got, const glm::vec3& want) {
  EXPECT_NEAR(got.x, want.x, 1e-5f);
  EXPECT_NEAR(got.y, want.y, 1e-5f);
  EXPECT_NEAR(got.z, want.z, 1e-5f);
}

// One node tween kind: how to start it toward (4, 8, -2) and how to read what it drives.
struct NodeCase {
  std::string name;
  std::function<Tween(Node&)> start;
  std::function<glm::vec3(const Node&)> read;
  glm::vec3 end;  // the value read once the tween has finished
};

class NodeTweenTest : public TweenTest, public ::testing::WithParamInterface<NodeCase> {};

}  // namespace

TEST_P(NodeTweenTest, LinearPathReachesEndOnceAndCallsBackOnce) {
  const NodeCase& c = GetParam();
  Node& parent = scene.CreateNode("parent");
  parent.SetLocalPosition({10.f, 0.f, 0.f});
  parent.SetLocalScale(glm::vec3(2.f));
  node.SetParent(&parent);
  node.SetLocalPosition({0.f, 1.f, 0.f});
  const glm::vec3 start = c.read(node);
  int calls = 0;
  Tween t = c.start(node).OnComplete([&] { ++calls; });

  Frames(2);  // half of 1 s
  ExpectVec(c.read(node), start + (c.end - start) * 0.5f);
  EXPECT_TRUE(t.IsActive());
  EXPECT_EQ(calls, 0);
  Frames(2);
  ExpectVec(c.read(node), c.end);
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(t.IsComplete());
  EXPECT_FALSE(t.IsActive());
  Frames(3);
  EXPECT_EQ(calls, 1);
  ExpectVec(c.read(node), c.end);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, NodeTweenTest,
    ::testing::Values(
        NodeCase{"Move", [](Node& n) { return Tweens::Move(n, {4.f, 8.f, -2.f}, 1.f); },
                 [](const Node& n) { return n.Position(); }, {4.f, 8.f, -2.f}},
        NodeCase{"LocalMove", [](Node& n) { return Tweens::LocalMove(n, {4.f, 8.f, -2.f}, 1.f); },
                 [](const Node& n) { return n.LocalPosition(); }, {4.f, 8.f, -2.f}},
        // Only x moves; y keeps its 1.
        NodeCase{"LocalMoveX", [](Node& n) { return Tweens::LocalMoveX(n, 4.f, 1.f); },
                 [](const Node& n) { return n.LocalPosition(); }, {4.f, 1.f, 0.f}},
        NodeCase{"Scale", [](Node& n) { return Tweens::Scale(n, {4.f, 8.f, -2.f}, 1.f); },
                 [](const Node& n) { return n.LocalScale(); }, {4.f, 8.f, -2.f}}),
    [](const auto& info) { return info.param.name; });

TEST_F(TweenTest, EveryEaseStartsAtTheStartValueAndEndsAtTheEndValue) {
  for (int i = 0; i < kEaseCount; ++i) {
    const Ease ease = static_cast<Ease>(i);
    SCOPED_TRACE(std::string(EaseName(ease)));
    node.SetLocalPosition({2.f, 0.f, 0.f});
    Tweens::LocalMoveX(node, 6.f, 1.f).SetEase(ease).SetDelay(kDt);
    Frames(1);  // the delay's frame: the start value is untouched
    EXPECT_FLOAT_EQ(node.LocalPosition().x, 2.f);
    Frames(4);
    EXPECT_FLOAT_EQ(node.LocalPosition().x, 6.f);
    EXPECT_FALSE(Tweens::IsTweening(node));
  }
}

TEST_F(TweenTest, EaseShapesTheWayBetween) {
  Tweens::LocalMoveX(node, 1.f, 1.f).SetEase(Ease::OutQuad);
  Frames(2);
  EXPECT_FLOAT_EQ(node.LocalPosition().x, 0.75f);  // 1 - (1 - 0.5)^2
}

TEST_F(TweenTest, DelayWaitsAndReadsTheStartValueWhenItStarts) {
  int calls = 0;
  Tweens::LocalMoveX(node, 10.f, 1.f).SetDelay(0.5f).OnComplete([&] { ++calls; });
  Frames(1);
  node.SetLocalPosition({2.f, 0.f, 0.f});  // moved by someone else during the delay
  Frames(1);
  EXPECT_FLOAT_EQ(node.LocalPosition().x, 2.f);
  Frames(2);
  EXPECT_FLOAT_EQ(node.LocalPosition().x, 6.f);  // halfway from 2, not from 0
  Frames(1);
  EXPECT_EQ(calls, 0);
  Frames(1);
  EXPECT_FLOAT_EQ(node.LocalPosition().x, 10.f);
  EXPECT_EQ(calls, 1);
}

TEST_F(TweenTest, ZeroDurationLandsAtTheEndOnTheNextPass) {
  int calls = 0;
  Tweens::Scale(node, 3.f, 0.f).OnComplete([&] { ++calls; });
  EXPECT_EQ(node.LocalScale().x, 1.f);
  Frames(1);
  ExpectVec(node.LocalScale(), glm::vec3(3.f));
  EXPECT_EQ(calls, 1);
}

TEST_F(TweenTest, KillStopsOnlyTheTargetsTweensWithoutCallback) {
  Node& other = scene.CreateNode("other");
  int calls = 0;
  Tweens::LocalMoveX(node, 4.f, 1.f).OnComplete([&] { ++calls; });
  Tweens::Scale(node, 2.f, 1.f).OnComplete([&] { ++calls; });
  Tweens::LocalMoveX(other, 4.f, 1.f);
  Frames(2);
  EXPECT_EQ(Tweens::Kill(node), 2);
  EXPECT_FALSE(Tweens::IsTweening(node));
  EXPECT_TRUE(Tweens::IsTweening(other));
  Frames(4);
  EXPECT_FLOAT_EQ(node.LocalPosition().x, 2.f);  // stays where it was killed
  EXPECT_FLOAT_EQ(node.LocalScale().x, 1.5f);
  EXPECT_FLOAT_EQ(other.LocalPosition().x, 4.f);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(Tweens::Kill(node), 0);
}

TEST_F(TweenTest, KillWithCompleteJumpsToTheEndAndCallsBack) {
  int calls = 0;
  Tween t = Tweens::LocalMoveX(node, 4.f, 1.f).SetDelay(1.f).OnComplete([&] { ++calls; });
  Frames(1);
  t.Kill(true);
  EXPECT_FLOAT_EQ(node.LocalPosition().x, 4.f);
  EXPECT_EQ(calls, 1);
  t.Kill(true);  // a second kill of a finished tween does nothing
  EXPECT_EQ(calls, 1);
}

// The press animation: grow, and from the completion kill the node's tweens and shrink back.
TEST_F(TweenTest, CompletionMayKillAndStartTweensOfTheSameTarget) {
  std::vector<std::string> events;
  Tweens::Scale(node, 2.f, 0.5f).OnComplete([&] {
    events.push_back("grown");
    Tweens::Kill(node);
    Tweens::Scale(node, 1.f, 0.5f).OnComplete([&] { events.push_back("back"); });
  });
  Frames(2);
  EXPECT_EQ(events, std::vector<std::string>{"grown"});
  EXPECT_FLOAT_EQ(node.LocalScale().x, 2.f);
  EXPECT_TRUE(Tweens::IsTweening(node));  // the new tween survived the kill it followed
  Frames(1);
  EXPECT_FLOAT_EQ(node.LocalScale().x, 1.5f);
  Frames(1);
  EXPECT_EQ(events, (std::vector<std::string>{"grown", "back"}));
  EXPECT_FLOAT_EQ(node.LocalScale().x, 1.f);
}

TEST_F(TweenTest, CompletionKillingALaterTweenStopsItThisFrame) {
  Node& other = scene.CreateNode("other");
  int otherCalls = 0;
  Tweens::LocalMoveX(node, 1.f, kDt).OnComplete([&] { Tweens::Kill(other); });
  Tweens::LocalMoveX(other, 4.f, 1.f).OnComplete([&] { ++otherCalls; });
  Frames(5);
  EXPECT_FLOAT_EQ(other.LocalPosition().x, 0.f);
  EXPECT_EQ(otherCalls, 0);
}

TEST_F(TweenTest, DestroyedTargetEndsQuietly) {
  Node& doomed = scene.CreateNode("doomed");
  FakeImage& image = node.AddComponent<FakeImage>();
  int calls = 0;
  Tweens::Move(doomed, {1.f, 1.f, 1.f}, 1.f).OnComplete([&] { ++calls; });
  Tween fill = Tweens::Fill(image, 0.f, 1.f).OnComplete([&] { ++calls; });
  Frames(1);
  scene.DestroyImmediate(doomed);
  scene.DestroyImmediate(image);
  EXPECT_FALSE(fill.IsActive());
  Frames(6);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(Tweens::ActiveCount(), 0);
  fill.Kill(true);  // no callback for a target that is gone
  EXPECT_EQ(calls, 0);
}

TEST_F(TweenTest, TimeScaleZeroHoldsScaledTweensButNotUnscaledOnes) {
  Node& ui = scene.CreateNode("ui");
  Tweens::LocalMoveX(node, 4.f, 1.f);
  Tweens::LocalMoveX(ui, 4.f, 1.f).SetUnscaled(true);
  Time::SetTimeScale(0.f);
  Frames(2);
  EXPECT_FLOAT_EQ(node.LocalPosition().x, 0.f);
  EXPECT_FLOAT_EQ(ui.LocalPosition().x, 2.f);
  Time::SetTimeScale(2.f);
  Frames(1);
  EXPECT_FLOAT_EQ(node.LocalPosition().x, 2.f);  // 0.5 s of game time in one 0.25 s frame
}

TEST_F(TweenTest, UiPropertiesFillFadeAndColour) {
  FakeImage& image = node.AddComponent<FakeImage>();
  FakeGroup& group = node.AddComponent<FakeGroup>();
  image.fill = 0.f;
  group.alpha = 0.f;
  Tweens::Fill(image, 1.f, 1.f);
  Tweens::Fade(group, 1.f, 1.f);
  Frames(2);
  EXPECT_FLOAT_EQ(image.fill, 0.5f);
  EXPECT_FLOAT_EQ(group.alpha, 0.5f);
  Tweens::Kill(image);  // the fill only: the group is another target
  Frames(2);
  EXPECT_FLOAT_EQ(image.fill, 0.5f);
  EXPECT_FLOAT_EQ(group.alpha, 1.f);

  // Fading a coloured component moves alpha only; a colour tween moves all four channels.
  image.color = {0.2f, 0.4f, 0.6f, 1.f};
  Tweens::Fade(image, 0.f, 1.f);
  Frames(4);
  EXPECT_EQ(image.color, glm::vec4(0.2f, 0.4f, 0.6f, 0.f));
  Tweens::Colour(image, {1.f, 0.f, 0.f, 1.f}, 1.f);
  Frames(2);
  EXPECT_NEAR(image.color.r, 0.6f, 1e-6f);
  EXPECT_NEAR(image.color.g, 0.2f, 1e-6f);
  EXPECT_NEAR(image.color.a, 0.5f, 1e-6f);
}

TEST_F(TweenTest, GenericPropertyWithoutTarget) {
  float value = 1.f;
  Tweens::To<float>(nullptr, [&] { return value; }, [&](const float& v) { value = v; }, 3.f, 1.f);
  Frames(2);
  EXPECT_FLOAT_EQ(value, 2.f);
  Tweens::KillAll();
  Frames(2);
  EXPECT_FLOAT_EQ(value, 2.f);
}

// Later tweens start blank (their memory may be a finished tween's), and a tween whose handle is
// still held stays as it was (the handle keeps reading it as finished).
TEST_F(TweenTest, LaterTweensStartBlankAndHeldHandlesKeepTheirTween) {
  int firstCalls = 0;
  Tween held = Tweens::LocalMoveX(node, 1.f, kDt).SetDelay(kDt).SetEase(Ease::OutQuad).OnComplete([&] { ++firstCalls; });
  Tweens::Scale(node, 2.f, kDt).SetDelay(kDt).OnComplete([&] { ++firstCalls; });
  Frames(3);
  EXPECT_EQ(firstCalls, 2);
  ASSERT_TRUE(held.IsComplete());

  // Many rounds of new tweens: nothing carries over, the held one stays as it was.
  for (int round = 0; round < 4; ++round) {
    Node& other = scene.CreateNode("other");
    {
      Tween t = Tweens::LocalMoveY(other, 4.f, 1.f);
      EXPECT_EQ(t.Delay(), 0.f);
      EXPECT_EQ(t.GetEase(), Ease::Linear);
      Frames(2);
      EXPECT_FLOAT_EQ(other.LocalPosition().y, 2.f) << "no delay or ease carried over";
      t.Kill(true);
      EXPECT_FLOAT_EQ(other.LocalPosition().y, 4.f);
    }
    Frames(1);  // the killed tween, no longer referred to, is released for the next round
  }
  EXPECT_EQ(firstCalls, 2);  // no old callback ran again
  EXPECT_TRUE(held.IsComplete());
  EXPECT_FALSE(held.IsActive());
  EXPECT_EQ(held.Delay(), kDt);
  EXPECT_EQ(held.GetEase(), Ease::OutQuad);
  EXPECT_FLOAT_EQ(node.LocalPosition().x, 1.f);
}

// A completion run by Kill(target, true) may itself kill with completion, for another target.
TEST_F(TweenTest, KillWithCompleteFromACompletionOfAnotherKill) {
  Node& a = scene.CreateNode("a");
  Node& b = scene.CreateNode("b");
  std::vector<std::string> events;
  Tweens::LocalMoveX(a, 1.f, 1.f).OnComplete([&] {
    events.push_back("a1");
    EXPECT_EQ(Tweens::Kill(b, true), 2);
  });
  Tweens::LocalMoveX(a, 2.f, 1.f).SetDelay(1.f).OnComplete([&] { events.push_back("a2"); });
  Tweens::Scale(b, 3.f, 1.f).OnComplete([&] { events.push_back("b1"); });
  Tweens::LocalMoveY(b, 3.f, 1.f).OnComplete([&] { events.push_back("b2"); });
  EXPECT_EQ(Tweens::Kill(a, true), 2);
  EXPECT_EQ(events, (std::vector<std::string>{"a1", "b1", "b2", "a2"}));
  EXPECT_FLOAT_EQ(a.LocalPosition().x, 2.f);
  EXPECT_FLOAT_EQ(b.LocalScale().x, 3.f);
  EXPECT_FLOAT_EQ(b.LocalPosition().y, 3.f);
  EXPECT_EQ(Tweens::ActiveCount(), 0);
}

// However a tween ends, the pass that sees it ended takes it off the list; passes in which
// nothing ends keep the list as it is.
TEST_F(TweenTest, EndedTweensLeaveTheListAtTheNextPass) {
  Node& other = scene.CreateNode("other");
  Node& far = scene.CreateNode("far");
  auto running = [] { return TweenSystem::Running().size(); };
  Tweens::LocalMoveX(node, 1.f, kDt);  // completes in the first pass
  Tweens::LocalMoveX(other, 1.f, 8 * kDt);
  Tween killed = Tweens::LocalMoveY(other, 1.f, 8 * kDt);
  Tweens::LocalMoveX(far, 1.f, 8 * kDt);
  killed.Kill();
  EXPECT_EQ(running(), 4u);  // until the next pass
  Frames(1);
  EXPECT_EQ(running(), 2u);
  Frames(1);
  EXPECT_EQ(running(), 2u);
  // A setter ending an earlier tween during the pass: gone after that same pass.
  bool once = false;
  Tweens::To<float>(nullptr, [] { return 0.f; }, [&](const float&) {
    if (!once) Tweens::Kill(other);
    once = true;
  }, 1.f, 8 * kDt);
  Frames(1);
  EXPECT_EQ(running(), 2u);
  Tweens::KillAll();
  EXPECT_EQ(running(), 0u);
}
