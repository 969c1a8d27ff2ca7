#pragma once
// Records a session through the engine's input tap, so that every front end (window, headless
// autoplay) is covered by the one place where input enters a frame. Each frame keeps its time
// step, the events it took, and a check of the state at its end; every game second a full
// state digest. Either straight into a file as the session goes, or (the kept minutes) in
// memory, written out on demand (F9 in the window) and when the recording ends.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>

#include <nlohmann/json.hpp>

#include "app/replay/ReplayFile.h"

namespace stepfight::replay {

// The frame bookkeeping recording and playback share: called from the input tap, it closes the
// previous frame with its state check (and a checkpoint when a game second has passed).
class FrameClock {
 public:
  struct Closed {
    int frame = 0;  // the frame that ended (0: none yet)
    std::uint16_t check = 0;
    std::uint64_t digest = 0;  // the whole state digest the check is cut from
    bool checkpoint = false;
    nlohmann::ordered_json state;  // filled for a checkpoint
  };
  // At a frame's start: what the previous frame left.
  Closed BeginFrame();
  int Frames() const { return frames_; }

 private:
  int frames_ = 0;
  double frameTime_ = 0.0;       // game time of the frame under way
  double checkpointSecond_ = 0;  // whole game second of the last checkpoint
};

// The header for a session that starts now: format and program version, the digest of every
// file of the asset roots, `settings`, the random seed (set here) and the game's keys of the
// preference store.
nlohmann::ordered_json SessionHeader(const std::string& mode, const nlohmann::ordered_json& settings);
// Per-file digests of the asset roots (first root wins for a path), and their combined digest.
nlohmann::ordered_json AssetDigest();
inline constexpr std::uint64_t kSessionSeed = 0x5eed5eedULL;  // the engine's own start seed

class Recorder {
 public:
  // Into `file` as the session goes; none, with `error` set, when the file cannot be written.
  static std::unique_ptr<Recorder> ToFile(const std::filesystem::path& file, const nlohmann::ordered_json& header,
                                          std::string* error);
  // In memory; Keep writes `file` with the session, marked to show its last `minutes`.
  static std::unique_ptr<Recorder> Kept(const std::filesystem::path& file, double minutes,
                                        const nlohmann::ordered_json& header);
  // Ends the recording (writes the end record, or the kept file) and removes the tap.
  ~Recorder();
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;

  // Kept recordings: writes the file now (the session so far); false when it cannot.
  bool Keep();
  // Asks for Keep at the next frame's start (safe from an event callback).
  void KeepSoon() { keepSoon_ = true; }

 private:
  Recorder() = default;
  void Tap(std::span<const engine::InputEvent> events);
  void Install();

  FrameClock clock_;
  std::unique_ptr<ReplayWriter> writer_;
  // Kept: the whole session (a replay must start where the game starts), shown from the last minutes.
  std::unique_ptr<Replay> kept_;
  std::filesystem::path keptFile_;
  double keptMinutes_ = 0.0;
  std::vector<double> frameTimes_;  // kept: game time at each checkpoint's frame
  bool keepSoon_ = false;
  Frame open_;  // the frame under way
  bool hasOpen_ = false;
  glm::ivec2 screen_{-1, -1};  // the screen size last recorded
  glm::ivec2 window_{-1, -1};  // the window size last recorded (window sessions)
  void* watch_ = nullptr;
};

}  // namespace stepfight::replay
