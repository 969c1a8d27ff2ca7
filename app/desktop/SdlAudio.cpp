/*
 * Opens an SDL output device, directly or on a background thread, and mixes the registered voices
 * whenever the device asks for samples. Callers add, change and remove voices in a map that the
 * device callback reads and advances, so mutex_ guards that map together with the rate, driver
 * name and statistics. The opening outcome goes into state_, and methods that need the finished
 * device join the opening thread first. Mix itself takes no lock and relies on its callers holding
 * it.
 */
#include "app/desktop/SdlAudio.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/desktop/Gl.h"
#include "engine/core/Log.h"

namespace stepfight::desktop {

namespace {

// Returns 0 on failure. No deviation from the wanted format is allowed, so SDL converts for the
// hardware if needed and the callback can count on interleaved stereo floats. The device starts
// out paused.
SDL_AudioDeviceID OpenSdlDevice(void* self, SDL_AudioCallback callback, SDL_AudioSpec& got) {
  if (!SDL_WasInit(SDL_INIT_AUDIO) && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return 0;
  SDL_AudioSpec want{};
  want.freq = 48000;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = 1024;
  want.callback = callback;
  want.userdata = self;
  return SDL_OpenAudioDevice(nullptr, 0, &want, &got, 0);
}

}  // namespace

bool SdlAudio::OpenDevice(bool dummyOnly) {
  SDL_AudioSpec got{};
  SDL_AudioDeviceID dev = 0;
  if (!dummyOnly) dev = OpenSdlDevice(this, &SdlAudio::Callback, got);
  if (!dev) {
    if (!dummyOnly) engine::log::Info(std::string("audio: no sound device (") + SDL_GetError() + "); using the dummy driver");
    // SDL picks its driver when the subsystem is initialised, so it is shut down first; the hint
    // then takes effect when OpenSdlDevice initialises it again.
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
    dev = OpenSdlDevice(this, &SdlAudio::Callback, got);
  }
  if (!dev) {
    engine::log::Error(std::string("audio: cannot open even the dummy driver: ") + SDL_GetError());
    // Clearing the voices and setting Failed under one lock leaves no gap: a concurrent Start
    // either adds its voice before the clear or sees Failed and drops it.
    std::lock_guard lock(mutex_);
    voices_.clear();
    state_ = State::Failed;
    return false;
  }
  const char* name = SDL_GetCurrentAudioDriver();
  const std::string driver = name ? name : "";
  const int rate = got.freq > 0 ? got.freq : 48000;
  {
    // The rate must be in place before playback starts, as Mix divides by it. The lock ends with
    // this block, ahead of the unpausing that lets the callback run and take the same mutex.
    std::lock_guard lock(mutex_);
    rate_ = rate;
    driver_ = driver;
    device_ = dev;
    state_ = State::Open;
  }
  SDL_PauseAudioDevice(dev, 0);
  engine::log::Info("audio: " + driver + " at " + std::to_string(rate) + " Hz");
  return true;
}

std::unique_ptr<SdlAudio> SdlAudio::Open(bool dummyOnly) {
  std::unique_ptr<SdlAudio> a(new SdlAudio());
  if (!a->OpenDevice(dummyOnly)) return nullptr;
  return a;
}

std::unique_ptr<SdlAudio> SdlAudio::OpenInBackground(bool dummyOnly) {
  std::unique_ptr<SdlAudio> a(new SdlAudio());
  // The thread holds a plain pointer to the object, which stays valid because the destructor joins
  // the thread before anything is torn down.
  a->opener_ = std::thread([self = a.get(), dummyOnly] {
    [[maybe_unused]] DriverAllocations quiet;  // the sound libraries keep theirs, as the GL ones do
    // The outcome is kept in state_ (and logged), for WaitUntilOpen to report.
    static_cast<void>(self->OpenDevice(dummyOnly));
  });
  return a;
}

bool SdlAudio::WaitUntilOpen() {
  // Not joinable after a plain Open or an earlier wait, in which case the stored state is returned
  // at once.
  if (opener_.joinable()) opener_.join();
  return state_ == State::Open;
}

std::string SdlAudio::Driver() {
  WaitUntilOpen();
  std::lock_guard lock(mutex_);
  return driver_;
}

int SdlAudio::SampleRate() {
  WaitUntilOpen();
  std::lock_guard lock(mutex_);
  return rate_;
}

SdlAudio::~SdlAudio() {
  // Joining first means device_ is final when it is read. It stays 0 when opening failed, and then
  // there is nothing to close.
  WaitUntilOpen();
  if (device_) SDL_CloseAudioDevice(device_);
}

void SdlAudio::Start(std::uint64_t voice, const std::shared_ptr<const engine::AudioClip>& clip, float volume, bool loop) {
  // Mix relies on these checks: a clip without frames has no sample to read, and a rate of 0 would
  // never advance the position.
  if (!clip || clip->Frames() == 0 || clip->Channels() <= 0 || clip->SampleRate() <= 0) return;
  std::lock_guard lock(mutex_);
  if (state_ == State::Failed) return;
  // An id already in use is replaced and begins again from frame 0. The voice shares ownership of
  // the clip, so its samples outlive the caller's reference while they are mixed.
  voices_[voice] = Voice{clip, 0.0, std::clamp(volume, 0.f, 1.f), loop};
  started_.push_back({clip->Path(), volume, loop});
  // Drops the oldest entry, so the list holds at most the latest 1024 starts.
  if (started_.size() > 1024) started_.erase(started_.begin());
}

void SdlAudio::Stop(std::uint64_t voice) {
  std::lock_guard lock(mutex_);
  voices_.erase(voice);
}

void SdlAudio::SetVolume(std::uint64_t voice, float volume) {
  std::lock_guard lock(mutex_);
  // A voice that has finished is already gone from the map, so a late change to it is ignored.
  if (auto it = voices_.find(voice); it != voices_.end()) it->second.volume = std::clamp(volume, 0.f, 1.f);
}

void SdlAudio::SetLoop(std::uint64_t voice, bool loop) {
  std::lock_guard lock(mutex_);
  if (auto it = voices_.find(voice); it != voices_.end()) it->second.loop = loop;
}

std::vector<SdlAudio::Started> SdlAudio::StartedVoices() const {
  std::lock_guard lock(mutex_);
  return started_;
}

float SdlAudio::PeakLevel() const {
  std::lock_guard lock(mutex_);
  return peak_;
}

std::size_t SdlAudio::MixingVoices() const {
  std::lock_guard lock(mutex_);
  return voices_.size();
}

void SdlAudio::ClearStats() {
  std::lock_guard lock(mutex_);
  started_.clear();
  peak_ = 0.f;
}

void SdlAudio::MixInto(float* out, int frames) {
  std::lock_guard lock(mutex_);
  Mix(out, frames);
}

// Needs mutex_ held by the caller; it must not lock by itself, since std::mutex is not recursive.
// Adds every voice into a zeroed buffer, so no voices means silence, and erases those that run
// out.
void SdlAudio::Mix(float* out, int frames) {
  std::memset(out, 0, sizeof(float) * 2 * static_cast<std::size_t>(frames));
  for (auto it = voices_.begin(); it != voices_.end();) {
    Voice& v = it->second;
    const engine::AudioClip& clip = *v.clip;
    const std::vector<float>& s = clip.Samples();
    const auto total = static_cast<double>(clip.Frames());
    const int ch = clip.Channels();
    // Clip frames advanced per output frame, which resamples the clip: 24000 Hz into 48000 Hz
    // gives 0.5, so position 2.5 yields the midpoint of frames 2 and 3.
    const double step = static_cast<double>(clip.SampleRate()) / static_cast<double>(rate_);
    bool ended = false;
    for (int f = 0; f < frames; ++f) {
      if (v.position >= total) {
        if (!v.loop) {
          ended = true;
          break;
        }
        // Keeps the overshoot so that the loop stays in time: position 100.25 in a clip of 100
        // frames becomes 0.25.
        v.position = std::fmod(v.position, total);
      }
      const auto i0 = static_cast<std::size_t>(v.position);
      // The last frame blends into the first when looping and holds its own value otherwise, so
      // the read stays inside the clip.
      const std::size_t i1 = i0 + 1 < clip.Frames() ? i0 + 1 : (v.loop ? 0 : i0);
      const float t = static_cast<float>(v.position - static_cast<double>(i0));
      const auto ch0 = static_cast<std::size_t>(ch);
      float l = s[i0 * ch0] + (s[i1 * ch0] - s[i0 * ch0]) * t;
      float r = l;
      if (ch > 1) r = s[i0 * ch0 + 1] + (s[i1 * ch0 + 1] - s[i0 * ch0 + 1]) * t;
      out[2 * f] += l * v.volume;
      out[2 * f + 1] += r * v.volume;
      v.position += step;
    }
    it = ended ? voices_.erase(it) : std::next(it);
  }
  // Clamping waits until all voices are summed, since an intermediate sum may leave the range and
  // come back. The peak is taken afterwards and so never exceeds 1.
  for (int i = 0; i < 2 * frames; ++i) {
    out[i] = std::clamp(out[i], -1.f, 1.f);
    peak_ = std::max(peak_, std::abs(out[i]));
  }
}

void SdlAudio::Callback(void* self, Uint8* stream, int len) {
  auto* a = static_cast<SdlAudio*>(self);
  std::lock_guard lock(a->mutex_);
  // SDL gives the length in bytes; a stereo float frame is 8, so 8192 bytes are 1024 frames.
  a->Mix(reinterpret_cast<float*>(stream), len / static_cast<int>(sizeof(float) * 2));
}

}  // namespace stepfight::desktop
