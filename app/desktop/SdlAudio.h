#pragma once
// The engine's audio back end on SDL audio: mixes the voices of every AudioSource (main clips
// and overlapping one-shots, looped or not, each at its volume) into one stereo float stream.
// When no sound device opens (no card, no server), it falls back to SDL's dummy driver, which
// consumes the mix in real time, so the game runs the same with or without sound. Opening a
// device can take a while (a sound server that does not answer, then the fallback), so the
// window opens it on a thread of its own: voices started meanwhile play once it is open.
#include <SDL.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>
#include "engine/audio/AudioDevice.h"

namespace stepfight::desktop {

class SdlAudio : public engine::audio::AudioBackend {
 public:
  // Opens the default device (or the dummy driver at once when `dummyOnly`); nullptr, logged,
  // when not even the dummy driver opens. Initialises SDL's audio subsystem as needed.
  static std::unique_ptr<SdlAudio> Open(bool dummyOnly = false);
  // The same without waiting: the device is opened on a thread of its own (SDL's audio
  // subsystem must be left to it meanwhile). When even the dummy driver fails, that is logged
  // and started voices are dropped.
  static std::unique_ptr<SdlAudio> OpenInBackground(bool dummyOnly = false);
  ~SdlAudio() override;
  // Waits until the device is open (or failed to open); true when it is open.
  bool WaitUntilOpen();

  void Start(std::uint64_t voice, const std::shared_ptr<const engine::AudioClip>& clip, float volume, bool loop) override;
  void Stop(std::uint64_t voice) override;
  void SetVolume(std::uint64_t voice, float volume) override;
  void SetLoop(std::uint64_t voice, bool loop) override;

  // The driver in use ("dummy", "pulseaudio", "alsa", …; "" when none opened) and its rate;
  // both wait until the device is open.
  std::string Driver();
  int SampleRate();
  // What the mixer did since the last ClearStats: voices started (clip path and volume), and the
  // loudest sample it wrote.
  struct Started {
    std::string clip;
    float volume;
    bool loop;
  };
  std::vector<Started> StartedVoices() const;
  float PeakLevel() const;
  std::size_t MixingVoices() const;
  void ClearStats();
  // Mixes `frames` stereo frames into `out` as the device callback does (tests, benchmarks).
  void MixInto(float* out, int frames);

 private:
  SdlAudio() = default;
  struct Voice {
    std::shared_ptr<const engine::AudioClip> clip;
    double position = 0.0;  // in clip frames
    float volume = 1.f;
    bool loop = false;
  };
  static void Callback(void* self, Uint8* stream, int len);
  // Opens the device (falling back to the dummy driver) and starts it; false, logged, if none.
  [[nodiscard]] bool OpenDevice(bool dummyOnly);
  void Mix(float* out, int frames);

  enum class State { Opening, Open, Failed };
  std::atomic<State> state_{State::Opening};
  std::thread opener_;
  SDL_AudioDeviceID device_ = 0;  // set once the device is open
  mutable std::mutex mutex_;      // guards what follows; the device callback takes it too
  std::string driver_;
  int rate_ = 48000;
  std::map<std::uint64_t, Voice> voices_;
  std::vector<Started> started_;
  float peak_ = 0.f;
};

}  // namespace stepfight::desktop
