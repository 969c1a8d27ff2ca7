#pragma once
// A sound: interleaved samples in [-1, 1] with their rate and channel count (.wav:
// 8/16/24/32-bit integer PCM or 32/64-bit float, any chunk order).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Asset.h"

namespace engine {

class AudioClip : public Asset {
 public:
  AudioClip() = default;
  AudioClip(std::string path, int sampleRate, int channels, std::vector<float> samples);

  int SampleRate() const { return sampleRate_; }
  int Channels() const { return channels_; }
  // Samples per channel.
  std::size_t Frames() const { return channels_ > 0 ? samples_.size() / static_cast<std::size_t>(channels_) : 0; }
  // Seconds.
  float Length() const { return sampleRate_ > 0 ? static_cast<float>(Frames()) / static_cast<float>(sampleRate_) : 0.f; }
  const std::vector<float>& Samples() const { return samples_; }

 private:
  int sampleRate_ = 0;
  int channels_ = 0;
  std::vector<float> samples_;
};

// Reads a RIFF/WAVE file; throws LoadError naming `fileName` on anything it cannot play.
std::shared_ptr<AudioClip> ReadWav(const std::vector<std::uint8_t>& bytes, const std::string& path,
                                   const std::string& fileName);

template <>
struct AssetKind<AudioClip> {
  static std::vector<std::string> Extensions() { return {".wav"}; }
  static std::shared_ptr<AudioClip> Decode(const AssetSource& src) { return ReadWav(src.bytes, src.path, src.fileName); }
};

}  // namespace engine
