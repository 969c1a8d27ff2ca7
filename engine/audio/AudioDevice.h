#pragma once
// The audio device behind every AudioSource. Without a back end (headless runs, tests) the
// device is silent but keeps a record of every clip started, with its volume, so callers can
// check what played. A front end installs a back end that mixes the voices it is told about.
// Main thread only.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "engine/core/AudioClip.h"

namespace engine::audio {

// One clip started on a source.
struct PlayRecord {
  std::string clip;     // the clip's resource path ("Sound/PopUp")
  std::string source;   // path of the source's node
  float volume = 1.f;   // effective volume at the start (0 when muted)
  bool loop = false;
  bool oneShot = false;
  std::int64_t frame = 0;  // frame count when it started
};

// What a front end implements to make voices audible. Called on the main thread.
class AudioBackend {
 public:
  virtual ~AudioBackend() = default;
  virtual void Start(std::uint64_t voice, const std::shared_ptr<const AudioClip>& clip, float volume, bool loop) = 0;
  virtual void Stop(std::uint64_t voice) = 0;
  virtual void SetVolume(std::uint64_t voice, float volume) = 0;
  virtual void SetLoop(std::uint64_t voice, bool loop) = 0;
};

class AudioDevice {
 public:
  // Installs a back end (nullptr: the silent device).
  static void SetBackend(std::unique_ptr<AudioBackend> backend);
  // The installed back end, or nullptr for the silent device.
  static AudioBackend* Backend();

  // The clips started since the last ClearHistory, oldest first; only the latest kHistoryLimit
  // are kept, so a long run does not grow it without end.
  static constexpr std::size_t kHistoryLimit = 1024;
  static const std::deque<PlayRecord>& History();
  static void ClearHistory();
  // Voices started and not yet stopped or finished, over all sources.
  static std::size_t ActiveVoices();

  // AudioSource use.
  static std::uint64_t NextVoiceId();
  static void Record(PlayRecord record);
  static void VoiceStarted();
  static void VoiceEnded();
};

}  // namespace engine::audio
