#pragma once
// A sound source on a node: one main clip (play, stop, loop) plus overlapping one-shots.
// Playback state is kept here and advanced by the frame loop in real (unscaled) time, so a
// headless run knows what is playing; the device back end, when one is set, mixes the voices.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/AudioClip.h"
#include "engine/core/Component.h"

namespace engine::audio {

class AudioSource : public Component {
 public:
  const char* TypeName() const override { return "AudioSource"; }

  // Ends whatever still plays, even on a source that was never live (its disable hook did not
  // run), so no voice outlives its source.
  ~AudioSource() override;

  const std::shared_ptr<const AudioClip>& Clip() const { return clip_; }
  // Takes effect at the next Play; a clip already playing carries on.
  void SetClip(std::shared_ptr<const AudioClip> clip) {
    clipPath_ = clip ? clip->Path() : std::string();
    clip_ = std::move(clip);
  }
  // Loads the clip at a resource path ("" clears it); a missing clip is logged and cleared.
  void SetClipPath(const std::string& path);
  // The path last given to SetClipPath ("" when none), kept even when it did not load.
  const std::string& ClipPath() const { return clipPath_; }

  float Volume() const { return volume_; }
  // Clamped to [0, 1]; applies at once to everything this source plays.
  void SetVolume(float volume);
  bool Loop() const { return loop_; }
  // Applies at once to the main clip.
  void SetLoop(bool loop);
  bool Mute() const { return mute_; }
  void SetMute(bool mute);

  // Starts the main clip from the beginning (stopping it first when it plays). No clip: nothing.
  void Play();
  // Stops the main clip and every one-shot.
  void Stop();
  // Plays `clip` once at volume × `volumeScale`, overlapping whatever else plays.
  void PlayOneShot(std::shared_ptr<const AudioClip> clip, float volumeScale = 1.f);
  // The main clip or a one-shot is playing.
  bool IsPlaying() const;
  // Seconds into the main clip (0 when stopped).
  float Time() const;
  // Voices now playing (main clip and one-shots).
  std::size_t VoiceCount() const { return voices_.size(); }

  // Plays the main clip whenever the source is enabled.
  bool playOnAwake = false;

  void OnEnable() override;
  void Update() override;
  void OnDisable() override;

 private:
  struct Voice {
    std::uint64_t id;
    std::shared_ptr<const AudioClip> clip;
    float scale;      // one-shot volume scale; 1 for the main clip
    bool main;
    double position;  // seconds played
    std::int64_t startFrame;
  };
  std::uint64_t StartVoice(const std::shared_ptr<const AudioClip>& clip, float scale, bool main);
  void EndVoice(std::size_t index);
  float VoiceVolume(const Voice& v) const { return mute_ ? 0.f : volume_ * v.scale; }

  std::shared_ptr<const AudioClip> clip_;
  std::string clipPath_;
  float volume_ = 1.f;
  bool loop_ = false;
  bool mute_ = false;
  std::vector<Voice> voices_;
};

// Registers AudioSource for prefabs and layouts (fields: enabled, clip (a resource path),
// volume, loop, mute, playOnAwake). Idempotent.
void RegisterAudioTypes();

}  // namespace engine::audio
