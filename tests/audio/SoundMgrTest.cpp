// The game's sound player, the preloader and button sounds, and the sound files themselves.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>
#include <string>
#include <vector>

#include "audio/AudioTypes.h"
#include "audio/ResMgr.h"
#include "audio/SoundItem.h"
#include "audio/SoundMgr.h"
#include "engine/audio/AudioDevice.h"
#include "engine/core/App.h"
#include "engine/core/AudioClip.h"
#include "engine/core/Resources.h"
#include "engine/core/Time.h"
#include "engine/ui/Selectable.h"
#include "game/DataMgr.h"
#include "tests/support/StepUntil.h"
#include "tests/support/TempDir.h"

namespace {

using engine::audio::AudioDevice;
using engine::audio::AudioSource;

// Each test gets a new App and scene, builds a player by hand with MakePlayer, and judges the
// result by AudioDevice's play history and the state of the sources. The sound switch lives in the
// DataMgr singleton, which outlasts a test, so the fixture turns it on before and after each one.
// Frames pass only where a test steps or runs the app, so work done over frames must be given
// those steps before it is checked. The last test needs no fixture and measures the samples of the
// clips themselves.
class SoundMgrTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterGameAudioTypes();
    DataMgr::Instance().userData.sound = true;
  }
  // The music test leaves the switch off, and a failed ASSERT can end a test early; resetting here
  // keeps either from reaching the next test.
  void TearDown() override { DataMgr::Instance().userData.sound = true; }

  // A player as the scene holds it: effect and background sources, music clip set.
  SoundMgr& MakePlayer(const std::string& name = "Sound") {
    engine::Node& n = scene.CreateNode(name);
    auto& fx = scene.CreateNode("Fx", &n).AddComponent<AudioSource>();
    auto& bg = scene.CreateNode("Bg", &n).AddComponent<AudioSource>();
    bg.SetClipPath("Sound/Bg_music");
    auto& mgr = n.AddComponent<SoundMgr>();
    mgr.asource = &fx;
    mgr.asourcebg = &bg;
    return mgr;
  }
  std::vector<std::string> Played() const {
    std::vector<std::string> out;
    for (const auto& r : AudioDevice::History()) out.push_back(r.clip);
    return out;
  }

  sftest::TempPrefs prefs;
  engine::App app;
  // A reference into app, so it must stay declared after it. prefs comes before both and so
  // outlives the app on teardown.
  engine::Scene& scene = app.GetScene();
};

TEST_F(SoundMgrTest, EffectsPlayOnlyWithTheSwitchOn) {
  SoundMgr& mgr = MakePlayer();
  const std::vector<std::pair<std::string, float>> effects = {
      {"So_punch1", 0.15f}, {"So_fail2", 1.f}, {"So_victory", 1.f}, {"So_fail", 1.f}};
  DataMgr::Instance().userData.sound = false;
  for (const auto& [name, volume] : effects) mgr.PlaySound_Path(name, volume);
  EXPECT_TRUE(Played().empty());

  DataMgr::Instance().userData.sound = true;
  for (const auto& [name, volume] : effects) mgr.PlaySound_Path(name, volume);
  // The player puts "Sound/" before the name it is given. Four entries, not eight, also show that
  // the calls made with the switch off were dropped and not held back for later.
  ASSERT_EQ(Played(), (std::vector<std::string>{"Sound/So_punch1", "Sound/So_fail2", "Sound/So_victory", "Sound/So_fail"}));
  EXPECT_NEAR(AudioDevice::History().front().volume, 0.15f, 1e-6f);
  EXPECT_TRUE(AudioDevice::History().front().oneShot);
  // One-shots overlap on the effect source.
  EXPECT_EQ(mgr.asource->VoiceCount(), effects.size());
}

TEST_F(SoundMgrTest, MusicRunsSilentWithTheSwitchOffAndTurnsAudibleWithoutRestarting) {
  SoundMgr& mgr = MakePlayer();
  DataMgr::Instance().userData.sound = false;
  mgr.PlayBg();
  ASSERT_TRUE(mgr.asourcebg->IsPlaying());
  // Unlike an effect, the music does start with the switch off, at volume zero, so its position
  // moves on in silence.
  EXPECT_EQ(mgr.asourcebg->Volume(), 0.f);
  EXPECT_TRUE(mgr.asourcebg->Loop());
  app.Run(30, 1.f / 60.f);
  const float before = mgr.asourcebg->Time();
  ASSERT_GT(before, 0.f);

  mgr.ChangeBgVolume(true);
  EXPECT_EQ(mgr.asourcebg->Volume(), 1.f);
  EXPECT_GE(mgr.asourcebg->Time(), before);  // not restarted
  // A second start of the clip would have added a second entry.
  EXPECT_EQ(AudioDevice::History().size(), 1u);

  mgr.StopBg();
  EXPECT_FALSE(mgr.asourcebg->IsPlaying());
}

TEST_F(SoundMgrTest, AMissingSoundPlaysNothing) {
  SoundMgr& mgr = MakePlayer();
  mgr.PlaySound_Path("NoSuchSound", 1.f);
  EXPECT_TRUE(Played().empty());
}

TEST_F(SoundMgrTest, TheFirstPlayerAndPreloaderSurviveReloadsAndLaterOnesGo) {
  SoundMgr& first = MakePlayer("First");
  ResMgr& loader = scene.CreateNode("Loader").AddComponent<ResMgr>();
  EXPECT_EQ(SoundMgr::Instance(), &first);
  EXPECT_TRUE(first.GetNode().KeepOnLoad());

  SoundMgr& second = MakePlayer("Second");
  ResMgr& secondLoader = scene.CreateNode("Loader2").AddComponent<ResMgr>();
  EXPECT_EQ(SoundMgr::Instance(), &first);
  EXPECT_EQ(ResMgr::Instance(), &loader);
  (void)second;
  (void)secondLoader;
  // The preload runs once, to the end of its list (the file is read on the loader's thread).
  sftest::StepUntil(app, [&] { return loader.index >= 1; }, std::chrono::seconds(10), 1.f / 60.f);
  // The wait accepts 1 or more; the exact check also catches an index that ran past the end.
  EXPECT_EQ(loader.index, 1);
  // The surplus nodes are looked up by name because the references taken above may point to
  // destroyed components by now.
  EXPECT_EQ(scene.Find("Loader2"), nullptr);
  EXPECT_TRUE(engine::Resources::IsLoaded<engine::AudioClip>("Sound/So_punch1"));
  EXPECT_EQ(scene.Find("Second"), nullptr);
}

TEST_F(SoundMgrTest, AButtonWithASoundItemClicksThroughThePlayer) {
  MakePlayer();
  engine::Node& n = scene.CreateNode("Btn");
  auto& button = n.AddComponent<engine::ui::Button>();
  n.AddComponent<SoundItem>().soundName = "So_click";
  scene.CreateNode("Quiet").AddComponent<SoundItem>().soundName = "So_click";  // no button: nothing
  app.Step(1.f / 60.f);  // first frame wires it
  button.onClick.Invoke();
  // A list of exactly one entry: the button clicks once, and the item without a button adds
  // nothing.
  EXPECT_EQ(Played(), std::vector<std::string>{"Sound/So_click"});
}

// Every sound the game names is a real, short, audible clip, and no two are the same.
TEST(SoundFilesTest, EveryNamedSoundIsAShortAudibleDistinctClip) {
  const std::vector<std::string> names = {"So_punch1", "So_fail2", "So_victory", "So_fail",
                                          "So_click", "PopUp", "Bg_music"};
  std::vector<std::shared_ptr<engine::AudioClip>> clips;
  for (const auto& name : names) {
    auto clip = engine::Resources::Load<engine::AudioClip>("Sound/" + name);
    ASSERT_NE(clip, nullptr) << name;
    float peak = 0.f;
    for (float s : clip->Samples()) peak = std::max(peak, std::abs(s));
    EXPECT_GT(peak, 0.2f) << name << " is (nearly) silent";
    EXPECT_LT(peak, 1.f) << name << " clips";
    EXPECT_GT(clip->Length(), 0.02f) << name;
    EXPECT_LT(clip->Length(), name == "Bg_music" ? 12.f : 1.5f) << name;
    clips.push_back(clip);
  }
  // Each pair is compared once, 21 pairs for seven names, and by samples, so one recording kept
  // under two names is found.
  for (std::size_t i = 0; i < clips.size(); ++i) {
    for (std::size_t j = i + 1; j < clips.size(); ++j) {
      EXPECT_NE(clips[i]->Samples(), clips[j]->Samples()) << names[i] << " and " << names[j];
    }
  }
}

}  // namespace
