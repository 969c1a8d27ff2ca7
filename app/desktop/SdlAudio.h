#pragma once
// The engine's audio back end on SDL audio: mixes the voices of every AudioSource (main clips
// and overlapping one-shots, looped or not, each at its volume) into one stereo float stream.
// When no sound device opens (no card, no server), it falls back to SDL's dummy driver, which
// consumes the mix in real time, so the game runs the same with or without sound.
#include <SDL.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>
#include "engine/audio/AudioDevice.h"

namespace stepfight::desktop {

class SdlAudio : public engine::audio::AudioBackend {
 public:
  // Opens the default device (or the dummy driver at once when `dummyOnly`); nullptr, logged,
  // when not even the dummy driver opens. Initialises SDL's audio subsystem as needed.
  static std::unique_ptr<SdlAudio> Open(bool dummyOnly = false);
  ~SdlAudio() override;

  void Start(std::uint64_t voice, const std::shared_ptr<const engine::AudioClip>& clip, float volume, bool loop) override;
  void Stop(std::uint64_t voice) override;
  void SetVolume(std::uint64_t voice, float volume) override;
  void SetLoop(std::uint64_t voice, bool loop) override;

  // The driver in use ("dummy", "pulseaudio", "alsa", …).
  const std::string& Driver() const { return driver_; }
  int SampleRate() const { return rate_; }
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
  void Mix(float* out, int frames);

  SDL_AudioDeviceID device_ = 0;
  std::string driver_;
  int rate_ = 48000;
  std::map<std::uint64_t, Voice> voices_;  // guarded by the device lock
  std::vector<Started> started_;
  float peak_ = 0.f;
};

}  // namespace stepfight::desktop
