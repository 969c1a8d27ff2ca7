// The loader's path cache and its once-a-second release pass.
#include "Fixture.h"

#include "engine/core/Asset.h"
#include "engine/core/AudioClip.h"

using engine::TextAsset;
using Orvex::Manager::LoaderInfo;
using Orvex::Manager::LoaderManager;

namespace {

class LoaderManagerTest : public fwui::FrameworkUiTest {
 protected:
  // A path of its own for every test: the loader lives for the whole process.
  std::string PathOf(const std::string& name) const {
    // The running test's name is part of the path, so records left in the loader by one test
    // cannot answer the loads of another.
    return std::string("LoaderTest/") + ::testing::UnitTest::GetInstance()->current_test_info()->name() + "/" + name;
  }
  std::string Put(const std::string& name, const std::string& text) const {
    // The file gets an extension, but the returned path has none: resources are loaded without it.
    Write(PathOf(name) + ".txt", text);
    return PathOf(name);
  }
  static std::string TextOf(const std::shared_ptr<TextAsset>& t) { return t ? t->Text() : "<none>"; }
  LoaderManager& loader = LoaderManager::Ins();
};

TEST_F(LoaderManagerTest, TheSamePathTwiceIsLoadedOnce) {
  const std::string p = Put("a", "first");
  auto first = loader.Load<TextAsset>(p, false);
  ASSERT_NE(first, nullptr);
  // Neither a changed file nor a dropped engine cache reaches the second load.
  Write(p + ".txt", "second");
  // With the engine's own copy gone as well, only the loader's record can still supply the old
  // text.
  engine::Resources::Unload(p);
  auto again = loader.Load<TextAsset>(p, true);
  EXPECT_EQ(again, first);
  EXPECT_EQ(TextOf(again), "first");
}

TEST_F(LoaderManagerTest, AnUncachedLoadIsDroppedAtTheNextTick) {
  const std::string p = Put("a", "first");
  auto first = loader.Load<TextAsset>(p, false);
  EXPECT_TRUE(loader.NeedClearUncacheObj());
  // A tick advances a whole second, enough for the loader's timer to run its release pass.
  Tick();
  EXPECT_FALSE(loader.IsCached(p));
  EXPECT_FALSE(loader.NeedClearUncacheObj());
  // The engine's copy went with it: the next load reads the file again.
  EXPECT_FALSE(engine::Resources::IsLoaded<TextAsset>(p));
  Write(p + ".txt", "second");
  auto again = loader.Load<TextAsset>(p, true);
  // The first asset is still held here, so its address cannot have been reused and different
  // pointers do mean a new load.
  EXPECT_NE(again, first);
  EXPECT_EQ(TextOf(again), "second");
}

TEST_F(LoaderManagerTest, ACachedLoadInTheSameSecondPostponesTheRelease) {
  const std::string a = Put("a", "a"), b = Put("b", "b"), c = Put("c", "c");
  loader.Load<TextAsset>(a, false);
  // Loading b as kept withdraws the pass that loading a had requested, so a survives both
  // following ticks. Loading c as not kept requests it again, and that pass releases a along with
  // c.
  loader.Load<TextAsset>(b, true);
  Tick();
  EXPECT_TRUE(loader.IsCached(a));  // the cached load cleared the pending pass
  Tick();
  EXPECT_TRUE(loader.IsCached(a));
  loader.Load<TextAsset>(c, false);
  Tick();
  EXPECT_FALSE(loader.IsCached(a));
  EXPECT_FALSE(loader.IsCached(c));
  EXPECT_TRUE(loader.IsCached(b));  // kept records are never released
  Tick();
  EXPECT_TRUE(loader.IsCached(b));
}

TEST_F(LoaderManagerTest, TheFirstLoadDecidesWhetherAPathIsKept) {
  const std::string kept = Put("kept", "k"), dropped = Put("dropped", "d");
  loader.Load<TextAsset>(kept, true);
  loader.Load<TextAsset>(kept, false);
  loader.Load<TextAsset>(dropped, false);
  // The flag counts when the record is created. Asking for a cached path again changes neither the
  // record nor the pending pass, so "kept" stays and "dropped" goes.
  loader.Load<TextAsset>(dropped, true);  // a cache hit: the pending pass stays due
  EXPECT_TRUE(loader.NeedClearUncacheObj());
  Tick();
  EXPECT_TRUE(loader.IsCached(kept));
  EXPECT_FALSE(loader.IsCached(dropped));
}

TEST_F(LoaderManagerTest, AMissingResourceIsLoggedAndCachedAsAMiss) {
  const std::string p = PathOf("missing");
  EXPECT_EQ(loader.Load<TextAsset>(p, false), nullptr);
  EXPECT_TRUE(logs.Has(engine::log::Level::Error, "Error:load error:" + p));
  EXPECT_TRUE(loader.IsCached(p));
  // The miss stands until released, even once the file exists.
  Put("missing", "now here");
  logs.Clear();
  // Answered from the recorded miss: the file is not looked for again, and no second error is
  // logged.
  EXPECT_EQ(loader.Load<TextAsset>(p, false), nullptr);
  EXPECT_EQ(logs.Count(engine::log::Level::Error), 0u);
  Tick();
  // The tick released the miss, so this load finds the file.
  EXPECT_EQ(TextOf(loader.Load<TextAsset>(p, false)), "now here");
}

TEST_F(LoaderManagerTest, AnotherKindUnderACachedPathIsATypeMismatch) {
  const std::string p = Put("a", "text");
  ASSERT_NE(loader.Load<TextAsset>(p, true), nullptr);
  // The record under this path holds a text, so asking for a sound gives null and an error instead
  // of a second load.
  EXPECT_EQ(loader.Load<engine::AudioClip>(p, true), nullptr);
  EXPECT_TRUE(logs.Has(engine::log::Level::Error, "Error:load type mismatch:" + p));
  // The cached record is untouched.
  EXPECT_EQ(TextOf(loader.Load<TextAsset>(p, true)), "text");
}

TEST_F(LoaderManagerTest, ReleasedTemplatesStayWithTheEngine) {
  Write(PathOf("panel") + ".json", R"({"name": "panel"})");
  const std::string prefab = PathOf("panel");
  const std::string text = Put("text", "t");
  ASSERT_NE(loader.Load<engine::Prefab>(prefab, false), nullptr);
  ASSERT_NE(loader.Load<TextAsset>(text, false), nullptr);
  Tick();
  EXPECT_FALSE(loader.IsCached(prefab));
  // Both records leave the loader in the same pass, but the engine's copy is unloaded for the text
  // and not for the prefab.
  EXPECT_TRUE(engine::Resources::IsLoaded<engine::Prefab>(prefab));
  EXPECT_FALSE(engine::Resources::IsLoaded<TextAsset>(text));
}

TEST_F(LoaderManagerTest, AddCachePutsAReadyRecordUnderItsPath) {
  auto asset = std::make_shared<TextAsset>("made", "in memory");
  auto record = std::make_shared<LoaderInfo>();
  // The false marks the record as not kept. The load below asks with true but is a cache hit, so
  // the record is still released at the tick.
  record->Init(asset, false);
  const std::string p = PathOf("made");
  loader.AddCache(p, record);
  EXPECT_EQ(loader.Load<TextAsset>(p, true), asset);
  EXPECT_TRUE(loader.NeedClearUncacheObj());
  Tick();
  EXPECT_FALSE(loader.IsCached(p));
}

}  // namespace
