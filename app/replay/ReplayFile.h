#pragma once
// The replay file: what a session was given, frame by frame, so that it can be played again.
//
//   "SFREPLAY" then records, each: u32 payload length, u8 type, payload, u32 CRC-32 of type and
//   payload (little-endian). Records:
//     'H' header: JSON text (format, program, mode, asset digests, settings, seeds, prefs)
//     'F' frames: u32 first frame number, then per frame a varint (events << 3 | new window
//         size << 2 | new screen size << 1 | new dt), the time step as f32 when it changed, the
//         screen size and then the window size as two varints each when they changed, the
//         events, and a u16 check of the state at the frame's end. An event is its kind byte,
//         then the key, finger and phase, position or text (varint length, UTF-8) it has.
//         Format 1 (still played) had no window size: events << 2, and no text events.
//     'D' digest: u32 frame, then the JSON text of the state at that frame's end (every game second)
//     'E' end: u32 frames played, then the events fed after the last frame (the quit)
// Records are appended as the session goes and flushed every game second, so a killed session
// leaves a file that reads to its last whole record.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include <glm/vec2.hpp>

#include "engine/core/Input.h"

namespace stepfight::replay {

inline constexpr int kFormatVersion = 2;
inline constexpr int kOldestFormatVersion = 1;  // the oldest this program still plays

struct Frame {
  float dt = 0.f;
  // The engine's screen size (the game's area in the window) when it changed before this frame.
  std::optional<glm::ivec2> screen;
  // The window's size in screen points when it changed before this frame (window sessions).
  std::optional<glm::ivec2> window;
  std::vector<engine::InputEvent> events;
  std::uint16_t check = 0;  // low bits of the state digest at the frame's end
};

// A digest of the game state, as recorded: the fields (for telling what differs) and the hash.
struct Checkpoint {
  int frame = 0;  // 1-based: the state after this frame
  nlohmann::ordered_json state;
};

struct Replay {
  nlohmann::ordered_json header;
  std::vector<Frame> frames;  // frame i + 1 at index i
  std::vector<Checkpoint> checkpoints;
  std::vector<engine::InputEvent> trailing;  // fed after the last frame
  bool complete = false;  // the end record was read
};

// Appends records to a file as they come.
class ReplayWriter {
 public:
  // Opens `file` (replacing it) and writes the header; none, with `error` set, when it cannot.
  static std::unique_ptr<ReplayWriter> Create(const std::filesystem::path& file, const nlohmann::ordered_json& header,
                                              std::string* error);
  ~ReplayWriter();
  ReplayWriter(const ReplayWriter&) = delete;
  ReplayWriter& operator=(const ReplayWriter&) = delete;

  // Frames are collected and written as one record at the next Checkpoint or End.
  void AddFrame(const Frame& frame);
  void Checkpoint(const stepfight::replay::Checkpoint& point);
  void End(int frames, const std::vector<engine::InputEvent>& trailing);
  // False once a write failed (said once on the log).
  bool Ok() const { return ok_; }

 private:
  ReplayWriter() = default;
  void FlushFrames();
  void Write(char type, const std::string& payload);
  std::FILE* file_ = nullptr;
  std::string path_;
  std::string pending_;  // frames not yet written
  int format_ = kFormatVersion;  // the header's: how frames are laid out
  int pendingFirst_ = 0, nextFrame_ = 1;
  float lastDt_ = -1.f;
  bool ok_ = true;
};

// Writes a whole replay at once (the kept-minutes ring, tests that edit a replay).
bool WriteReplay(const std::filesystem::path& file, const Replay& replay, std::string* error);

enum class ReadStatus { Ok, Truncated, Corrupt, NotReplay, WrongVersion };
struct ReadResult {
  ReadStatus status = ReadStatus::Ok;
  std::string error;  // what is wrong, for a one-line message
  Replay replay;      // what was read up to the last whole record
};
ReadResult ReadReplay(const std::filesystem::path& file);

std::uint32_t Crc32(const void* data, std::size_t size);

}  // namespace stepfight::replay
