/*
 * Checks three ways of putting objects aside for reuse: a pool of plain records, a manager that
 * parks scene nodes under a holder, and a pool that stores scene nodes and hands them out again.
 * Records come back through their own Release call, while nodes go in through Push and out through
 * Pop. The node tests run in the scene of an App that the fixture builds anew for each test.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/App.h"
#include "engine/core/Log.h"
#include "framework/Extends/ObjPool.h"
#include "framework/Manager/RecycleManager.h"
#include "framework/OrvexGame/Extends/GameObjPool.h"

namespace {

using Orvex::Extends::ObjPool;
using Orvex::Extends::ObjRecycle;

struct Record : ObjRecycle {
  int payload = 0;
};

TEST(ObjPoolTest, TracksUpToMaxAndReusesOnlyTrackedReleasedRecords) {
  ObjPool<Record> pool(2);
  auto first = pool.GetObj();
  auto second = pool.GetObj();
  auto third = pool.GetObj();
  EXPECT_NE(first, second);
  EXPECT_NE(second, third);
  EXPECT_EQ(pool.TrackedCount(), 2u) << "the third record is beyond max";
  EXPECT_TRUE(third->IsValidate());

  second->payload = 42;
  // Release only marks the record as free; the caller's pointer stays usable, and the pool finds
  // the record at the next GetObj.
  second->Release();
  auto again = pool.GetObj();
  EXPECT_EQ(again, second);
  EXPECT_TRUE(again->IsValidate());
  EXPECT_EQ(again->payload, 42) << "reuse hands back the same record as it was";

  third->Release();
  auto fresh = pool.GetObj();
  EXPECT_NE(fresh, third) << "an untracked record is never reused";
  EXPECT_EQ(pool.TrackedCount(), 2u);
}

TEST(ObjPoolTest, FirstReleasedRecordInTrackingOrderComesBack) {
  ObjPool<Record> pool(3);
  auto a = pool.GetObj();
  auto b = pool.GetObj();
  auto c = pool.GetObj();
  c->Release();
  b->Release();
  // The record released last comes back first, because the pool goes by the order of tracking, not
  // of release.
  EXPECT_EQ(pool.GetObj(), b);
  EXPECT_EQ(pool.GetObj(), c);
}

TEST(ObjPoolTest, ClearForgetsTrackedRecordsUsersKeepTheirs) {
  ObjPool<Record> pool(1);
  auto a = pool.GetObj();
  a->Release();
  pool.Clear();
  EXPECT_EQ(pool.TrackedCount(), 0u);
  // The user's pointer keeps the old record alive, so a new one cannot land at the same address
  // and the comparison is sound.
  EXPECT_NE(pool.GetObj(), a);
  EXPECT_FALSE(a->IsValidate()) << "still alive with its user";
}

class SceneFixture : public ::testing::Test {
 protected:
  engine::App app;
  // Refers into app, which therefore has to be declared first.
  engine::Scene& scene = app.GetScene();
};

using RecycleManagerTest = SceneFixture;

TEST_F(RecycleManagerTest, ParksObjectsInactiveUnderTheRecycleHolderAcrossSceneReplacement) {
  using Orvex::Manager::RecycleManager;
  engine::Node& holder = scene.CreateNode("Recycle");
  engine::Node& panel = scene.CreateNode("Panel");
  RecycleManager::Ins().Add(&panel);
  EXPECT_EQ(RecycleManager::Ins().Root(), &holder);
  EXPECT_EQ(panel.Parent(), &holder);
  EXPECT_FALSE(panel.ActiveSelf());

  // A new scene (as after a reload): the holder is found again there.
  engine::App next;
  engine::Node& nextHolder = next.GetScene().CreateNode("Recycle");
  // Once the old holder is destroyed, Root has to look for the new one instead of returning what
  // it found before.
  scene.DestroyImmediate(holder);
  EXPECT_EQ(RecycleManager::Ins().Root(), &nextHolder);
}

TEST_F(RecycleManagerTest, NoneIsReportedAndChangesNothing) {
  using Orvex::Manager::RecycleManager;
  engine::Node& holder = scene.CreateNode("Recycle");
  // Looks the holder up before the capture starts, so the expected list has just the line from
  // Add.
  RecycleManager::Ins().Root();
  engine::log::Capture log;
  RecycleManager::Ins().Add(nullptr);
  EXPECT_EQ(log.Texts(), (std::vector<std::string>{"Error:transform is null in RecycleManager.Add"}));
  EXPECT_EQ(holder.ChildCount(), 0u);
}

using GameObjPoolTest = SceneFixture;

TEST_F(GameObjPoolTest, PopHandsOutHeldObjectsInOrderThenNone) {
  using OrvexGame::Extends::GameObjPool;
  engine::Node& pools = scene.CreateNode("Pools");
  // The offset gives the position check below its force: a node that kept its pooled local
  // coordinates when moved out would land 100 off in x.
  pools.SetLocalPosition({100, 0, 0});
  GameObjPool pool(pools, "Coins");
  ASSERT_NE(pool.Root(), nullptr);
  EXPECT_EQ(pool.Root()->Name(), "Coins");
  EXPECT_EQ(pool.Root()->Parent(), &pools);
  EXPECT_TRUE(pool.IsEmpty());
  EXPECT_EQ(pool.Pop(), nullptr);

  engine::Node& a = scene.CreateNode("A");
  a.SetLocalPosition({1, 2, 3});
  engine::Node& b = scene.CreateNode("B");
  engine::Node& gone = scene.CreateNode("Gone");
  // Pushed first, so that Pop has to pass over the destroyed node before it reaches the next one.
  pool.Push(gone);
  pool.Push(a);
  pool.Push(b);
  EXPECT_FALSE(a.ActiveSelf());
  EXPECT_EQ(a.Parent(), pool.Root());
  scene.DestroyImmediate(gone);

  engine::Node* popped = pool.Pop();
  EXPECT_EQ(popped, &a) << "destroyed objects are skipped";
  EXPECT_TRUE(a.ActiveSelf());
  EXPECT_EQ(a.Parent(), nullptr) << "moved to the scene's top level";
  EXPECT_EQ(a.Position(), glm::vec3(1, 2, 3)) << "in the same place as before it was pooled";
  EXPECT_EQ(pool.Pop(), &b);
  EXPECT_TRUE(pool.IsEmpty());
  EXPECT_EQ(pool.Pop(), nullptr);
}

}  // namespace
