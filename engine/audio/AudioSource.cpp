/*
 * Keeps the list of voices a source has going and mirrors each change to the back end when one is
 * installed. Starts go through StartVoice and ends through EndVoice, which keep the device's voice
 * count in step with the list. Update alone decides when a clip has run out, by adding unscaled
 * frame time to each voice's position, so playback ends the same way with or without a back end.
 */
#include "engine/audio/AudioSource.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioDevice.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/Resources.h"
#include "engine/core/Time.h"

namespace engine::audio {

AudioSource::~AudioSource() { Stop(); }

void AudioSource::SetClipPath(const std::string& path) {
  clipPath_ = path;
  if (path.empty()) {
    clip_.reset();
    return;
  }
  clip_ = Resources::Load<AudioClip>(path);
  if (!clip_) log::Warning("AudioSource: no clip at \"" + path + "\"");
}

void AudioSource::SetVolume(float volume) {
  volume_ = std::clamp(volume, 0.f, 1.f);
  if (AudioBackend* backend = AudioDevice::Backend()) {
    for (const Voice& v : voices_) backend->SetVolume(v.id, VoiceVolume(v));
  }
}

void AudioSource::SetLoop(bool loop) {
  loop_ = loop;
  if (AudioBackend* backend = AudioDevice::Backend()) {
    for (const Voice& v : voices_) {
      if (v.main) backend->SetLoop(v.id, loop);
    }
  }
}

void AudioSource::SetMute(bool mute) {
  mute_ = mute;
  // Sends the unchanged volume through SetVolume again, because VoiceVolume now gives a different
  // result for each playing voice; volume_ itself survives muting.
  SetVolume(volume_);
}

// Needs a non-null clip, which both callers check, and a source attached to a node, whose path
// goes into the record.
std::uint64_t AudioSource::StartVoice(const std::shared_ptr<const AudioClip>& clip, float scale, bool main) {
  Voice v{AudioDevice::NextVoiceId(), clip, scale, main, 0.0, engine::Time::FrameCount()};
  PlayRecord record;
  record.clip = clip->Path();
  record.source = GetNode().Path();
  record.volume = VoiceVolume(v);
  record.loop = main && loop_;
  record.oneShot = !main;
  record.frame = v.startFrame;
  AudioDevice::Record(std::move(record));
  AudioDevice::VoiceStarted();
  if (AudioBackend* backend = AudioDevice::Backend()) backend->Start(v.id, clip, VoiceVolume(v), main && loop_);
  voices_.push_back(std::move(v));
  return voices_.back().id;
}

void AudioSource::EndVoice(std::size_t index) {
  if (AudioBackend* backend = AudioDevice::Backend()) backend->Stop(voices_[index].id);
  AudioDevice::VoiceEnded();
  voices_.erase(voices_.begin() + static_cast<std::ptrdiff_t>(index));
}

void AudioSource::Play() {
  // Runs backwards because EndVoice erases from the list. One-shots carry on, and the main voice
  // ends even when no clip is set.
  for (std::size_t i = voices_.size(); i-- > 0;) {
    if (voices_[i].main) EndVoice(i);
  }
  if (!clip_) return;
  StartVoice(clip_, 1.f, true);
}

void AudioSource::Stop() {
  while (!voices_.empty()) EndVoice(voices_.size() - 1);
}

void AudioSource::PlayOneShot(std::shared_ptr<const AudioClip> clip, float volumeScale) {
  if (!clip) return;
  // Only negative scales are cut off: volume 0.8 with scale 2 gives 1.6.
  StartVoice(clip, std::max(0.f, volumeScale), false);
}

bool AudioSource::IsPlaying() const { return !voices_.empty(); }

float AudioSource::Time() const {
  for (const Voice& v : voices_) {
    if (v.main) return static_cast<float>(v.position);
  }
  return 0.f;
}

void AudioSource::OnEnable() {
  if (playOnAwake) Play();
}

void AudioSource::Update() {
  if (voices_.empty()) return;
  const double dt = engine::Time::UnscaledDeltaTime();
  const std::int64_t frame = engine::Time::FrameCount();
  for (std::size_t i = voices_.size(); i-- > 0;) {
    Voice& v = voices_[i];
    // A voice started during this frame begins to advance with the next one.
    if (v.startFrame == frame) continue;
    v.position += dt;
    const double length = v.clip->Length();
    if (v.main && loop_) {
      // Keeps the overshoot: at length 2, position 2.1 becomes 0.1. A zero-length clip is left
      // out, as fmod by zero gives NaN.
      if (length > 0.0 && v.position >= length) v.position = std::fmod(v.position, length);
      continue;
    }
    // EndVoice leaves the reference v invalid, so nothing may use it afterwards.
    if (v.position >= length) EndVoice(i);
  }
}

// Voices are dropped, not paused: enabling again starts the main clip from zero, and only with
// playOnAwake set.
void AudioSource::OnDisable() { Stop(); }

void RegisterAudioTypes() {
  static bool done = false;
  if (done) return;
  done = true;
  // Setters rather than plain fields, so that authored values are clamped and the clip is loaded.
  ComponentRegistry::Instance()
      .Register<AudioSource>("AudioSource")
      .Setter<std::string>("clip", [](AudioSource& s, const std::string& path) { s.SetClipPath(path); })
      .Setter<float>("volume", [](AudioSource& s, const float& v) { s.SetVolume(v); })
      .Setter<bool>("loop", [](AudioSource& s, const bool& on) { s.SetLoop(on); })
      .Setter<bool>("mute", [](AudioSource& s, const bool& on) { s.SetMute(on); })
      .Field("playOnAwake", &AudioSource::playOnAwake);
}

}  // namespace engine::audio
