// The world pose cache: after every kind of change, each node's cached world pose equals the
// pose composed afresh from the local poses up its parent chain.
#include <gtest/gtest.h>

#include <functional>
#include <glm/gtc/quaternion.hpp>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/App.h"

namespace {

using engine::Node;

glm::mat4 ComposedMatrix(const Node& n) {
  return n.Parent() ? ComposedMatrix(*n.Parent()) * n.LocalMatrix() : n.LocalMatrix();
}
glm::quat ComposedRotation(const Node& n) {
  return n.Parent() ? ComposedRotation(*n.Parent()) * n.LocalRotation() : n.LocalRotation();
}
glm::vec3 ComposedScale(const Node& n) {
  return n.Parent() ? ComposedScale(*n.Parent()) * n.LocalScale() : n.LocalScale();
}

// Reads every node's world pose (filling the caches) and compares it with the composed one.
void ExpectFresh(const Node& n, const std::string& step) {
  const glm::mat4 m = ComposedMatrix(n);
  const glm::mat4 cached = n.WorldMatrix();
  for (int c = 0; c < 4; ++c) {
    for (int r = 0; r < 4; ++r) EXPECT_NEAR(cached[c][r], m[c][r], 1e-4f) << step << ": " << n.Path();
  }
  EXPECT_NEAR(glm::length(n.Position() - glm::vec3(m[3])), 0.f, 1e-4f) << step << ": " << n.Path();
  EXPECT_NEAR(std::abs(glm::dot(n.Rotation(), ComposedRotation(n))), 1.f, 1e-5f) << step << ": " << n.Path();
  EXPECT_NEAR(glm::length(n.LossyScale() - ComposedScale(n)), 0.f, 1e-5f) << step << ": " << n.Path();
  for (const auto& child : n.Children()) ExpectFresh(*child, step);
}

class WorldCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // root - a - b - c, and root - d - e
    root = &scene.CreateNode("root");
    a = &scene.CreateNode("a", root);
    b = &scene.CreateNode("b", a);
    c = &scene.CreateNode("c", b);
    d = &scene.CreateNode("d", root);
    e = &scene.CreateNode("e", d);
    float k = 1.f;
    for (Node* n : {root, a, b, c, d, e}) {
      n->SetLocalPosition({k, 2.f * k, -k});
      n->SetLocalEulerAngles({10.f * k, 20.f * k, 5.f * k});
      k += 0.5f;
    }
  }
  void ExpectAllFresh(const std::string& step) {
    for (const auto& r : scene.Roots()) ExpectFresh(*r, step);
  }

  engine::App app;
  engine::Scene& scene = app.GetScene();
  Node *root = nullptr, *a = nullptr, *b = nullptr, *c = nullptr, *d = nullptr, *e = nullptr;
};

TEST_F(WorldCacheTest, EveryChangeReachesTheCachedPosesBelowIt) {
  const glm::vec3 cWorldBefore = c->Position();
  struct Step {
    const char* name;
    std::function<void()> change;
  };
  const std::vector<Step> steps = {
      {"move the root", [&] { root->SetLocalPosition({5, -1, 3}); }},
      {"turn a mid-chain node", [&] { a->SetLocalRotation(glm::angleAxis(0.7f, glm::normalize(glm::vec3(1, 1, 0)))); }},
      {"scale the root", [&] { root->SetLocalScale({2, 0.5f, 3}); }},
      {"scale a mid-chain node", [&] { b->SetLocalScale({0.25f, 4, 1}); }},
      {"Euler angles of a mid-chain node", [&] { a->SetLocalEulerAngles({0, 90, 0}); }},
      {"world position of a mid-chain node", [&] { b->SetPosition({1, 1, 1}); }},
      {"world rotation of a mid-chain node", [&] { a->SetEulerAngles({30, 0, 60}); }},
      {"reparent keeping the world pose", [&] { b->SetParent(e, true); }},
      {"move the new parent's parent", [&] { d->SetLocalPosition({-4, 0, 2}); }},
      {"reparent without keeping it", [&] { c->SetParent(a); }},
      {"reparent to the scene's roots", [&] { e->SetParent(nullptr); }},
      {"move the old parent", [&] { root->SetLocalPosition({0, 9, 0}); }},
      {"sibling order", [&] { a->SetAsLastSibling(); }},
  };
  ExpectAllFresh("start");
  EXPECT_NEAR(glm::length(c->Position() - cWorldBefore), 0.f, 1e-5f);
  for (const Step& step : steps) {
    step.change();
    ExpectAllFresh(step.name);
  }
}

TEST_F(WorldCacheTest, ReparentKeepingTheWorldPoseFollowsOnlyTheNewParent) {
  const glm::vec3 before = c->Position();
  const glm::quat turnBefore = c->Rotation();
  c->SetParent(d, true);
  EXPECT_NEAR(glm::length(c->Position() - before), 0.f, 1e-4f);
  EXPECT_NEAR(std::abs(glm::dot(c->Rotation(), turnBefore)), 1.f, 1e-5f);
  a->SetLocalPosition(a->LocalPosition() + glm::vec3(10, 0, 0));  // the old chain moves: c stays
  EXPECT_NEAR(glm::length(c->Position() - before), 0.f, 1e-4f);
  d->SetLocalPosition(d->LocalPosition() + glm::vec3(0, 3, 0));  // the new one does: c follows
  EXPECT_NEAR(glm::length(c->Position() - before), 3.f, 1e-4f);
  ExpectAllFresh("after moves");
}

TEST_F(WorldCacheTest, DestroyingAMidChainNodeLeavesTheRestFresh) {
  ExpectAllFresh("start");
  c->SetParent(root, true);  // rescued from the chain about to go
  const glm::vec3 rescued = c->Position();
  engine::DestroyImmediate(*a);
  EXPECT_NEAR(glm::length(c->Position() - rescued), 0.f, 1e-4f);
  root->SetLocalScale({3, 3, 3});
  ExpectAllFresh("after immediate destroy");

  // Deferred: the node is still in the tree until the frame ends, with its subtree.
  engine::Destroy(*d);
  root->SetLocalPosition({1, 2, 3});
  ExpectAllFresh("destroy pending");
  app.Step(0.f);
  root->SetLocalPosition({3, 2, 1});
  ExpectAllFresh("after the frame");
  ASSERT_EQ(root->ChildCount(), 1u);

  // A node made afresh under a cached parent composes with its current pose.
  Node& late = scene.CreateNode("late", c);
  late.SetLocalPosition({0, 1, 0});
  ExpectAllFresh("new child");
}

TEST_F(WorldCacheTest, ADetachedTreeJoinsUnderACachedParent) {
  ExpectAllFresh("start");
  auto tree = std::make_unique<Node>("tree");
  tree->SetLocalPosition({1, 0, 0});
  tree->SetLocalScale({2, 2, 2});
  Node* leaf = tree.get();
  (void)leaf->WorldMatrix();  // cached while detached, as a root of its own
  scene.Adopt(std::move(tree), e);
  ExpectAllFresh("adopted");
  d->SetLocalPosition({0, 0, 7});
  ExpectAllFresh("parent chain moved");
}

}  // namespace
