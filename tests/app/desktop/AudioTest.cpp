// Sound through the SDL back end (dummy driver): what the engine's sources start reaches the
// mixer at the source's volume, is mixed into the device stream, and ends or loops.
#include <chrono>
#include <thread>

#include "WindowFixture.h"
#include "app/desktop/SdlAudio.h"
#include "engine/audio/AudioSource.h"

namespace desktoptest {
namespace {

// A 0.2 s tone at full scale.
std::shared_ptr<engine::AudioClip> Tone(const std::string& path, int channels = 1) {
  std::vector<float> s;
  for (int i = 0; i < 8820; ++i) {
    for (int c = 0; c < channels; ++c) s.push_back(i % 20 < 10 ? 1.f : -1.f);
  }
  return std::make_shared<engine::AudioClip>(path, 44100, channels, std::move(s));
}

class AudioTest : public WindowTest {
 protected:
  stepfight::desktop::SdlAudio& Mixer() { return *window->Audio(); }
  engine::audio::AudioSource& Source() {
    return Scene().CreateNode("Speaker").AddComponent<engine::audio::AudioSource>();
  }
  // Waits (at most 5 s of real time) until the device has mixed something this loud.
  bool HeardAtLeast(float level) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < until) {
      if (Mixer().PeakLevel() >= level) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }
};

TEST_F(AudioTest, TheDummyDriverPlaysWhatSourcesStartAtTheirVolume) {
  ASSERT_NE(window->Audio(), nullptr);
  EXPECT_EQ(Mixer().Driver(), "dummy");
  auto& src = Source();
  src.SetVolume(0.5f);
  Mixer().ClearStats();
  src.PlayOneShot(Tone("Sound/Step"));
  Frame1();
  ASSERT_EQ(Mixer().StartedVoices().size(), 1u);
  EXPECT_EQ(Mixer().StartedVoices()[0].clip, "Sound/Step");
  EXPECT_FLOAT_EQ(Mixer().StartedVoices()[0].volume, 0.5f);
  EXPECT_TRUE(HeardAtLeast(0.45f)) << "peak " << Mixer().PeakLevel();
  EXPECT_LE(Mixer().PeakLevel(), 0.51f);
}

TEST_F(AudioTest, AMutedSourceStartsSilentAndMixesNothing) {
  auto& src = Source();
  src.SetMute(true);
  Mixer().ClearStats();
  src.PlayOneShot(Tone("Sound/Step"));
  Frame1();
  ASSERT_EQ(Mixer().StartedVoices().size(), 1u);
  EXPECT_EQ(Mixer().StartedVoices()[0].volume, 0.f);
  std::vector<float> out(2 * 4800);
  Mixer().MixInto(out.data(), 4800);
  EXPECT_EQ(Mixer().PeakLevel(), 0.f);
}

TEST_F(AudioTest, MixerEndsOneShotsLoopsMainClipsAndSumsVoices) {
  struct Case {
    const char* what;
    float volumeA, volumeB;  // two overlapping voices; B < 0: none
    bool loop;
    int channels;
    float peak;           // loudest sample of the first 0.1 s
    bool playingAfter1s;  // still mixing after a second of output
  };
  const Case cases[] = {
      {"one-shot ends", 0.5f, -1.f, false, 1, 0.5f, false},
      {"loop goes on", 0.5f, -1.f, true, 1, 0.5f, true},
      {"two voices add up", 0.3f, 0.4f, false, 1, 0.7f, false},
      {"and clip at full scale", 0.8f, 0.8f, false, 2, 1.f, false},
  };
  // Mixed here as the device callback does; the device mixing alongside only ends voices sooner.
  std::uint64_t voice = 1000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Mixer().ClearStats();
    auto clip = Tone("Sound/T", c.channels);
    Mixer().Start(++voice, clip, c.volumeA, c.loop);
    if (c.volumeB >= 0.f) Mixer().Start(++voice, clip, c.volumeB, false);
    const int rate = Mixer().SampleRate();
    std::vector<float> out(static_cast<std::size_t>(2 * rate / 10));
    Mixer().MixInto(out.data(), rate / 10);
    EXPECT_NEAR(Mixer().PeakLevel(), c.peak, 1e-3f);
    std::vector<float> rest(static_cast<std::size_t>(2 * rate));
    Mixer().MixInto(rest.data(), rate);
    EXPECT_EQ(Mixer().MixingVoices() > 0, c.playingAfter1s);
    for (std::uint64_t v = 1000; v <= voice; ++v) Mixer().Stop(v);
  }
}

}  // namespace
}  // namespace desktoptest
