// One reset puts every part of the engine's process-wide state back to its start.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "engine/anim/AnimatorSystem.h"
#include "engine/core/EngineState.h"
#include "engine/core/Input.h"
#include "engine/core/Random.h"
#include "engine/core/Resources.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/device/Browser.h"
#include "engine/device/Device.h"
#include "engine/device/FakeDevice.h"
#include "engine/device/JavaBridge.h"
#include "engine/net/HttpClient.h"
#include "engine/render/MeshRenderer.h"
#include "engine/store/Prefs.h"
#include "engine/tween/Tween.h"
#include "engine/tween/TweenSystem.h"
#include "engine/ui/Screen.h"
#include "tests/support/StateReset.h"
#include "tests/support/TempDir.h"

using namespace engine;

namespace {

// Stands in for the real device facts. Its model "fake" is the marker the "device" entry looks
// for: after the reset, Device::Model() must no longer return it.
class FakeNetwork : public DeviceFacts {
 public:
  NetworkReachability Reachability() const override { return NetworkReachability::None; }
  std::string Model() const override { return "fake"; }
  std::string UniqueIdentifier() const override { return "id"; }
  std::string Locale() const override { return "xx"; }
};

}  // namespace

TEST(EngineState, ResetPutsEveryPartBackToItsStart) {
  // Static, so the captureless lambda of the "tweens" entry can name it and the node outlives any
  // tween still pointing at it when the test body ends.
  static Node tweened("Tweened");
  // The first value drawn from a known seed. The "random" entry reseeds with 7 and then expects
  // this same value, so a reset has to bring back the sequence that 0x5eed5eed starts.
  const float firstRandom = [] {
    Random::Seed(0x5eed5eedULL);
    return Random::Value();
  }();
  sftest::TempDir dir;
  // The "preferences" entry opens p.db instead, and its check wants the store back on this file,
  // so the two names must differ.
  const std::filesystem::path prefsFile = dir / "default.db";
  ::setenv("SF_PREFS", prefsFile.c_str(), 1);  // the default store, instead of the user's
  // Each entry names a part, disturbs it, and gives a check that holds only when the part is back
  // at its start. The scene pointer 0x10 is just a non-null marker with no Scene behind it, so
  // nothing may dereference it before the reset clears it.
  sftest::ExpectOneResetRestores({
      {"time", [] { Time::SetTimeScale(0.f), Time::BeginFrame(1.f), Time::SetFixedDeltaTime(1.f); },
       [] { return Time::TimeScale() == 1.f && Time::FrameCount() == 0 && Time::FixedDeltaTime() == 0.02f; }},
      {"input", [] { Input::FeedKeyDown(Key::Left), Input::BeginFrame(); }, [] { return !Input::KeyHeld(Key::Left); }},
      {"screen", [] { Screen::SetSize(10, 10); }, [] { return Screen::Width() == 1080 && Screen::Height() == 1920; }},
      {"scene manager", [] { SceneManager::Load("Level"); }, [] { return !SceneManager::LoadPending(); }},
      {"current scene", [] { Scene::SetCurrent(reinterpret_cast<Scene*>(0x10)); }, [] { return Scene::Current() == nullptr; }},
      {"tweens", [] { Tweens::LocalMove(tweened, glm::vec3(1.f), 1.f); }, [] { return TweenSystem::Running().empty(); }},
      {"bridge", [] { JavaBridge::SendMessage("QarnSDK", "OnMessage", "x"); }, [] { return JavaBridge::PendingMessages() == 0; }},
      {"device", [] { Device::SetFacts(std::make_shared<FakeNetwork>()); }, [] { return Device::Model() != "fake"; }},
      {"random", [] { Random::Seed(7); }, [firstRandom] { return Random::Value() == firstRandom; }},
      {"resources", [&dir] { Resources::SetRoots({dir.Path()}); }, [&dir] { return Resources::Roots() != std::vector{dir.Path()}; }},
      {"preferences", [&dir] { Prefs::Open(dir / "p.db"); }, [prefsFile] { return Prefs::Store().File() == prefsFile; }},
      {"render settings", [] { render::RenderSettings::Current().fog = false; }, [] { return render::RenderSettings::Current().fog; }},
      {"browser", [] { Browser::SetCurrent(std::make_shared<FakeBrowser>()); },
       [] { return dynamic_cast<FakeBrowser*>(&Browser::Current()) == nullptr; }},
  });
  // The store is closed while `dir`, which holds its file, still exists; `dir` is destroyed when
  // the test returns.
  Prefs::Close();
  ::unsetenv("SF_PREFS");
}

// Both types hold a single int, so only the type tells their parts apart. With shared storage, B
// would read the 10 written through A instead of its own 2. After the reset A reads 1, its member
// initializer, fetched anew through Part.
TEST(EngineState, PartsOfDifferentSubsystemsAreDistinctEvenWithEqualShapes) {
  struct A {
    int value = 1;
  };
  struct B {
    int value = 2;
  };
  EngineState::Part<A>().value = 10;
  EXPECT_EQ(EngineState::Part<B>().value, 2);
  EngineState::Reset();
  EXPECT_EQ(EngineState::Part<A>().value, 1);
}
