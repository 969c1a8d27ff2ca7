// The framework's sound player: its persisted switch and how it plays on its two sources.
#include "Fixture.h"

#include "engine/audio/AudioSource.h"
#include "engine/store/Prefs.h"
#include "framework/Manager/SoundManager.h"

using engine::audio::AudioDevice;
using engine::audio::AudioSource;
using Orvex::Manager::SoundManager;

namespace {

// Make can be called several times in one test. Each call adds another holder to the same scene,
// and the earlier players stay there.
class SoundManagerTest : public fwui::FrameworkUiTest {
 protected:
  // A player with its two sources, created as a layout would create it.
  SoundManager& Make() {
    // The holder is built outside the scene and handed over complete, with both sources already
    // assigned. Moving the unique_ptr transfers ownership and not the node itself, so sm still
    // refers to the component in the adopted node.
    auto holder = std::make_unique<engine::Node>("Sound");
    auto& bg = holder->AddComponent<AudioSource>();
    auto& fx = holder->AddComponent<AudioSource>();
    auto& sm = holder->AddComponent<SoundManager>();
    sm.AudioBackground = &bg;
    sm.AudioEffect = &fx;
    scene.Adopt(std::move(holder));
    return sm;
  }
  static const char* Clip() { return "Sound/PopUp"; }
};

TEST_F(SoundManagerTest, TheSwitchIsReadFromSoundOnAtCreation) {
  struct Case {
    int stored;  // -1: no value stored
    bool canPlay;
  };
  // With nothing stored the player is on, and 2 shows that a nonzero value counts as on, not just
  // 1.
  const Case cases[] = {{-1, true}, {1, true}, {0, false}, {2, true}};
  for (const Case& c : cases) {
    // The key left by the previous round has to go, or the -1 case would read an old value.
    engine::Prefs::DeleteKey("SoundOn");
    if (c.stored >= 0) engine::Prefs::SetInt("SoundOn", c.stored);
    SoundManager& sm = Make();
    EXPECT_EQ(sm.CanPlay(), c.canPlay) << c.stored;
    EXPECT_EQ(SoundManager::Ince(), &sm);  // the newest one
  }
}

TEST_F(SoundManagerTest, SettingTheSwitchStopsTheBackgroundAndIsSaved) {
  for (bool value : {true, false}) {
    SoundManager& sm = Make();
    // PlayBackground needs the switch on, and the second round starts after a round that changed
    // it.
    sm.SetCanPlay(true);
    sm.PlayBackground(Clip(), true);
    ASSERT_TRUE(sm.AudioBackground->IsPlaying());
    sm.SetCanPlay(value);
    // Switching on stops the background as well: the round with true sets a value that was already
    // true and still ends in silence.
    EXPECT_FALSE(sm.AudioBackground->IsPlaying()) << value;
    prefs.Reopen();
    // The fallback is -1, so a key that was not saved fails both rounds instead of passing for
    // off.
    EXPECT_EQ(engine::Prefs::GetInt("SoundOn", -1), value ? 1 : 0);
  }
}

TEST_F(SoundManagerTest, EachSourcePlaysAtItsOwnVolume) {
  SoundManager& sm = Make();
  sm.SetCanPlay(true);
  EXPECT_FLOAT_EQ(sm.EffectVolume, 1.f);
  EXPECT_FLOAT_EQ(sm.BackgroundVolume, 0.5f);
  sm.PlayBackground(Clip(), true);
  sm.PlayEffect(Clip(), false);
  // History keeps the order of the calls, so entry 0 is the background and entry 1 the effect.
  const auto& history = AudioDevice::History();
  ASSERT_EQ(history.size(), 2u);
  EXPECT_FLOAT_EQ(history[0].volume, 0.5f);
  EXPECT_TRUE(history[0].loop);
  EXPECT_FLOAT_EQ(history[1].volume, 1.f);
  EXPECT_FALSE(history[1].loop);
  EXPECT_TRUE(sm.AudioBackground->Loop());
  EXPECT_FALSE(sm.AudioEffect->Loop());
}

TEST_F(SoundManagerTest, PlayingAgainRestartsTheSourceAndTheClipStaysLoaded) {
  SoundManager& sm = Make();
  sm.SetCanPlay(true);
  sm.PlayEffect(Clip(), false);
  app.Step(0.05f);
  app.Step(0.05f);
  // The position must have moved off zero first, otherwise the check for zero after the second
  // play would prove nothing.
  EXPECT_GT(sm.AudioEffect->Time(), 0.f);
  sm.PlayEffect(Clip(), false);
  EXPECT_EQ(sm.AudioEffect->VoiceCount(), 1u);  // stopped, then started from the top
  EXPECT_FLOAT_EQ(sm.AudioEffect->Time(), 0.f);
  EXPECT_TRUE(Orvex::Manager::LoaderManager::Ins().IsCached(Clip()));
  sm.StopEffect();
  EXPECT_FALSE(sm.AudioEffect->IsPlaying());
}

TEST_F(SoundManagerTest, NothingPlaysWhenSwitchedOffOrWhenTheClipIsMissing) {
  SoundManager& sm = Make();
  sm.SetCanPlay(false);
  sm.PlayEffect(Clip(), false);
  sm.PlayBackground(Clip(), true);
  EXPECT_TRUE(AudioDevice::History().empty());

  sm.SetCanPlay(true);
  sm.PlayEffect("Sound/NoSuchSound", false);
  // The switch is on again here, so the empty history is due to the missing clip alone.
  EXPECT_TRUE(AudioDevice::History().empty());
  EXPECT_FALSE(sm.AudioEffect->IsPlaying());
  EXPECT_TRUE(logs.Has(engine::log::Level::Error, "Error:load error:Sound/NoSuchSound"));
}

}  // namespace
