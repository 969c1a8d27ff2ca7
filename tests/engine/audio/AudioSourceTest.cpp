// Audio sources on the silent device: play state over time, loops, overlapping one-shots and
// the record of what played at which volume.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <nlohmann/json.hpp>
#include <vector>

#include "engine/audio/AudioDevice.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/App.h"
#include "engine/core/Log.h"
#include "engine/core/Prefab.h"
#include "engine/core/Resources.h"
#include "engine/core/Time.h"

using engine::AudioClip;
using engine::audio::AudioBackend;
using engine::audio::AudioDevice;
using engine::audio::AudioSource;

namespace {

// A clip of `seconds` of silence at 100 frames per second.
std::shared_ptr<const AudioClip> ClipOf(const std::string& path, float seconds) {
  // The cast cuts off fractions of a frame: 0.5 s gives 50 samples. The length of the sample list
  // is what gives the clip its duration.
  return std::make_shared<AudioClip>(path, 100, 1, std::vector<float>(static_cast<std::size_t>(seconds * 100), 0.f));
}

// Notes what the device was told.
struct RecordingBackend : AudioBackend {
  // Not owned. The list belongs to the test body, so a test has to end its voices before it
  // returns.
  std::vector<std::string>* calls;
  explicit RecordingBackend(std::vector<std::string>* c) : calls(c) {}
  void Start(std::uint64_t, const std::shared_ptr<const AudioClip>& clip, float volume, bool loop) override {
    // to_string writes six decimals and the cut keeps two of them without rounding, so 0.5 becomes
    // "0.50". This holds for volumes below 10.
    calls->push_back("start " + clip->Path() + " " + std::to_string(volume).substr(0, 4) + (loop ? " loop" : ""));
  }
  void Stop(std::uint64_t) override { calls->push_back("stop"); }
  void SetVolume(std::uint64_t, float volume) override { calls->push_back("volume " + std::to_string(volume).substr(0, 4)); }
  void SetLoop(std::uint64_t, bool loop) override { calls->push_back(loop ? "loop on" : "loop off"); }
};

class AudioSourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    source = &scene.CreateNode("Speaker").AddComponent<AudioSource>();
  }
  void TearDown() override {
    AudioDevice::SetBackend(nullptr);
  }
  void Steps(int n, float dt = 0.1f) {
    for (int i = 0; i < n; ++i) app.Step(dt);
  }

  engine::App app;
  engine::Scene& scene = app.GetScene();
  AudioSource* source = nullptr;
};

TEST_F(AudioSourceTest, AClipPlaysForItsLengthUnlessItLoops) {
  for (bool loop : {false, true}) {
    source->SetClip(ClipOf("Sound/half", 0.5f));
    source->SetLoop(loop);
    source->Play();
    // Checks at 0.4 s and 0.6 s, on either side of the 0.5 s length. A check at 0.5 s itself would
    // hang on how five steps of 0.1 add up in floating point.
    Steps(4);
    EXPECT_TRUE(source->IsPlaying()) << loop;
    Steps(2);
    EXPECT_EQ(source->IsPlaying(), loop) << loop;
    if (loop) {
      // A looping clip wraps round: after 0.6 s its position is back near 0.1 s.
      EXPECT_LT(source->Time(), 0.5f);
    }
    source->Stop();
    EXPECT_FALSE(source->IsPlaying());
    EXPECT_FLOAT_EQ(source->Time(), 0.f);
  }
}

TEST_F(AudioSourceTest, TimeRunsInRealTimeAndPlayRestartsFromTheTop) {
  source->SetClip(ClipOf("Sound/long", 5.f));
  source->Play();
  // With the game's time stopped, three steps of 0.1 s still move the clip on by 0.3 s.
  engine::Time::SetTimeScale(0.f);
  Steps(3);
  EXPECT_NEAR(source->Time(), 0.3f, 1e-4f);
  source->Play();
  EXPECT_FLOAT_EQ(source->Time(), 0.f);
  // Play on a source that already plays replaces its voice; a second one beside it would make this
  // 2.
  EXPECT_EQ(source->VoiceCount(), 1u);
}

TEST_F(AudioSourceTest, OneShotsOverlapAndAreStoppedWithTheSource) {
  source->SetVolume(0.5f);
  auto punch = ClipOf("Sound/punch", 0.3f);
  source->PlayOneShot(punch, 0.3f);
  Steps(1);
  // The same clip object is played again while the first shot still sounds, and it gets a voice of
  // its own.
  source->PlayOneShot(punch);
  EXPECT_EQ(source->VoiceCount(), 2u);
  EXPECT_EQ(AudioDevice::ActiveVoices(), 2u);
  Steps(3);  // the first has ended, the second still plays
  EXPECT_EQ(source->VoiceCount(), 1u);
  EXPECT_TRUE(source->IsPlaying());
  source->Stop();
  EXPECT_FALSE(source->IsPlaying());
  EXPECT_EQ(AudioDevice::ActiveVoices(), 0u);

  const auto& history = AudioDevice::History();
  // The record outlives the voices: both plays are still listed after the source has been stopped.
  ASSERT_EQ(history.size(), 2u);
  EXPECT_EQ(history[0].clip, "Sound/punch");
  EXPECT_EQ(history[0].source, "Speaker");
  EXPECT_TRUE(history[0].oneShot);
  // The recorded volume is the source's volume times that of the shot: 0.5 x 0.3 = 0.15. The
  // second shot gave no volume, which counts as 1 and leaves 0.5.
  EXPECT_FLOAT_EQ(history[0].volume, 0.15f);
  EXPECT_FLOAT_EQ(history[1].volume, 0.5f);
}

TEST_F(AudioSourceTest, NothingPlaysWithoutAClipAndMutedSourcesRecordSilence) {
  source->Play();
  source->PlayOneShot(nullptr);
  EXPECT_FALSE(source->IsPlaying());
  // A call without a clip leaves no entry, whereas the muted play below does leave one, with
  // volume 0.
  EXPECT_TRUE(AudioDevice::History().empty());
  source->SetClip(ClipOf("Sound/bg", 1.f));
  source->SetMute(true);
  source->Play();
  ASSERT_EQ(AudioDevice::History().size(), 1u);
  EXPECT_FLOAT_EQ(AudioDevice::History()[0].volume, 0.f);
}

TEST_F(AudioSourceTest, VolumeIsClampedToTheUnitRange) {
  const std::pair<float, float> cases[] = {{-1.f, 0.f}, {0.25f, 0.25f}, {3.f, 1.f}};
  for (auto [in, out] : cases) {
    source->SetVolume(in);
    EXPECT_FLOAT_EQ(source->Volume(), out) << in;
  }
}

TEST_F(AudioSourceTest, DisablingOrDestroyingTheSourceStopsIt) {
  source->SetClip(ClipOf("Sound/bg", 5.f));
  source->Play();
  source->GetNode().SetActive(false);
  EXPECT_FALSE(source->IsPlaying());
  source->GetNode().SetActive(true);
  // Started again so that the destruction below has a running voice to end. Afterwards `source`
  // points at a destroyed object, which is why the device is asked instead.
  source->Play();
  engine::DestroyImmediate(source->GetNode());
  EXPECT_EQ(AudioDevice::ActiveVoices(), 0u);
}

// A source that is not live (inactive node, switched off) may still be told to play; when it
// goes away its voices must end with it, or the device keeps sounding for nobody.
TEST_F(AudioSourceTest, ASourceDestroyedWhileNotLiveEndsItsVoices) {
  std::vector<std::string> calls;
  AudioDevice::SetBackend(std::make_unique<RecordingBackend>(&calls));
  // The test compares with the count from before the cases, so it does not depend on the device
  // being idle.
  const std::size_t before = AudioDevice::ActiveVoices();
  struct Case {
    const char* what;
    bool nodeActive;
    bool enabled;
  };
  const Case cases[] = {{"inactive node", false, true}, {"switched off", true, false}};
  for (const Case& c : cases) {
    calls.clear();
    engine::Node& n = scene.CreateNode("Quiet");
    // Switched off before the component is added, so in this case the source has not been live for
    // a moment.
    n.SetActive(c.nodeActive);
    auto& quiet = n.AddComponent<AudioSource>();
    quiet.SetEnabled(c.enabled);
    quiet.SetClip(ClipOf("Sound/bg", 5.f));
    // A loop does not end by itself, and no frame is run in this test, so the destruction alone
    // can account for the stops.
    quiet.SetLoop(true);
    quiet.Play();
    quiet.PlayOneShot(ClipOf("Sound/hit", 1.f));
    engine::DestroyImmediate(n);
    EXPECT_EQ(AudioDevice::ActiveVoices(), before) << c.what;
    // One stop for the looping clip and one for the one-shot. The count shows that the back end
    // was told, which the number of voices alone would not.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "stop"), 2) << c.what;
  }
}

TEST_F(AudioSourceTest, TheBackEndHearsOfEveryVoiceChange) {
  std::vector<std::string> calls;
  AudioDevice::SetBackend(std::make_unique<RecordingBackend>(&calls));
  source->SetClip(ClipOf("Sound/bg", 5.f));
  // Set before Play, so the back end gets no call for it; the loop arrives as part of the start.
  // The change made while the voice plays is sent as "loop off".
  source->SetLoop(true);
  source->Play();
  source->SetVolume(0.5f);
  source->SetLoop(false);
  source->Stop();
  EXPECT_EQ(calls, (std::vector<std::string>{"start Sound/bg 1.00 loop", "volume 0.50", "loop off", "stop"}));
}

TEST_F(AudioSourceTest, ALayoutSourceWithPlayOnAwakeStartsWhenBuilt) {
  // Has to come before Instantiate, which looks up "AudioSource" by name when it builds the
  // component.
  engine::audio::RegisterAudioTypes();
  engine::log::Capture logs;
  auto prefab = std::make_shared<engine::Prefab>("Test/Speaker", "Speaker.json", nlohmann::json::parse(R"({
    "name": "Music", "components": [{"type": "AudioSource", "clip": "Sound/PopUp", "volume": 0.4, "loop": true, "playOnAwake": true}]})"));
  engine::Node* node = engine::Instantiate(prefab);
  ASSERT_NE(node, nullptr) << engine::Resources::LastError();
  auto* music = node->GetComponent<AudioSource>();
  ASSERT_NE(music->Clip(), nullptr);
  EXPECT_TRUE(music->IsPlaying());
  EXPECT_TRUE(music->Loop());
  EXPECT_FLOAT_EQ(music->Volume(), 0.4f);

  music->SetClipPath("Sound/NoSuchClip");
  // A path that cannot be loaded clears the clip set before; the old one is not kept.
  EXPECT_EQ(music->Clip(), nullptr);
  EXPECT_TRUE(logs.Has(engine::log::Level::Warning, "AudioSource: no clip at \"Sound/NoSuchClip\""));
}

}  // namespace

namespace {

TEST_F(AudioSourceTest, TheRecordKeepsOnlyTheLatestPlays) {
  auto tick = ClipOf("Sound/tick", 0.01f);
  const std::size_t plays = AudioDevice::kHistoryLimit + 10;
  // Each play carries its own number as its volume, i / plays, so the entries can be told apart
  // afterwards.
  for (std::size_t i = 0; i < plays; ++i) source->PlayOneShot(tick, static_cast<float>(i) / static_cast<float>(plays));
  const auto& history = AudioDevice::History();
  ASSERT_EQ(history.size(), AudioDevice::kHistoryLimit);
  // Ten plays more than the limit push out numbers 0 to 9. The oldest entry left is number 10 and
  // the newest is plays - 1, which also shows that the record runs from old to new.
  EXPECT_FLOAT_EQ(history.front().volume, 10.f / static_cast<float>(plays));
  EXPECT_FLOAT_EQ(history.back().volume, static_cast<float>(plays - 1) / static_cast<float>(plays));
}

}  // namespace
