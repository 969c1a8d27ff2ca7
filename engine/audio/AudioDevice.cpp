/*
 * Keeps back end, history and counters in one DeviceState that the static methods reach through
 * State(). Voice ids and counts are bookkeeping only: no back-end method is called here, so
 * callers pair VoiceStarted with VoiceEnded and tell the back end themselves.
 */
#include "engine/audio/AudioDevice.h"
#include "engine/core/EngineState.h"

namespace engine::audio {

namespace {
struct DeviceState {
  std::unique_ptr<AudioBackend> backend;
  std::deque<PlayRecord> history;
  std::uint64_t lastVoice = 0;
  std::size_t active = 0;
};

DeviceState& State() { return EngineState::Part<DeviceState>(); }
}  // namespace

void AudioDevice::SetBackend(std::unique_ptr<AudioBackend> backend) { State().backend = std::move(backend); }
AudioBackend* AudioDevice::Backend() { return State().backend.get(); }

const std::deque<PlayRecord>& AudioDevice::History() { return State().history; }
void AudioDevice::ClearHistory() { State().history.clear(); }
std::size_t AudioDevice::ActiveVoices() { return State().active; }

std::uint64_t AudioDevice::NextVoiceId() { return ++State().lastVoice; }
void AudioDevice::Record(PlayRecord record) {
  auto& history = State().history;
  history.push_back(std::move(record));
  // The 1025th record pushes out the oldest.
  if (history.size() > kHistoryLimit) history.pop_front();
}
void AudioDevice::VoiceStarted() { ++State().active; }
void AudioDevice::VoiceEnded() {
  // The count is unsigned, so decrementing at 0 would wrap round.
  if (State().active > 0) --State().active;
}

}  // namespace engine::audio
