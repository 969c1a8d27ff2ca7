/*
 * Turns a running session into a replay, one frame at a time. SessionHeader fixes the starting
 * point: random seed, asset digest and the stored preferences. The engine's input tap then calls
 * Tap at each frame start; Tap has FrameClock close the previous frame, passes that frame on with
 * its state check, and opens the next from the new time step and events. A frame is therefore held
 * in open_ until its end state is known, and the last one is added by Keep or the destructor.
 * Frames go to a ReplayWriter or into an in-memory Replay that Keep writes out.
 */
#include "app/replay/Recorder.h"

#include <SDL.h>

#include <cmath>
#include <optional>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

#include "app/replay/GameState.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Resources.h"
#include "engine/core/Time.h"
#include "engine/store/Prefs.h"
#include "engine/ui/Screen.h"
#include "game/UserData.h"

#ifndef SF_VERSION
#define SF_VERSION "dev"
#endif

namespace stepfight::replay {

// The state seen at a frame's start is the end state of the one before, so the first call has
// nothing to close and returns frame 0. A checkpoint falls on the first frame that starts in a new
// whole second: starts at 0.99 and 1.01 give floors 0 and 1, so the second frame gets one. A jump
// over several seconds still yields a single checkpoint.
FrameClock::Closed FrameClock::BeginFrame() {
  Closed c;
  const double now = engine::Time::TimeSinceStart();
  if (frames_ > 0) {
    c.frame = frames_;
    nlohmann::ordered_json state = GameState();
    c.digest = Digest(state);
    c.check = static_cast<std::uint16_t>(c.digest & 0xffff);
    const double second = std::floor(frameTime_);
    if (second > checkpointSecond_) {
      checkpointSecond_ = second;
      c.checkpoint = true;
      // Added only after the digest was taken, so the digest does not cover itself.
      state["digest"] = HexDigest(c.digest);
      c.state = std::move(state);
    }
  }
  frameTime_ = now;
  ++frames_;
  return c;
}

// FNV-1a over each file's bytes, then over the sorted list of paths and digests. The map's order
// keeps the combined digest independent of the order in which directories are listed. A root that
// cannot be opened adds no files.
nlohmann::ordered_json AssetDigest() {
  std::map<std::string, std::string> files;
  for (const auto& root : engine::Resources::Roots()) {
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
      if (!it->is_regular_file(ec)) continue;
      const std::string rel = std::filesystem::relative(it->path(), root, ec).generic_string();
      if (ec || files.count(rel)) continue;
      std::ifstream in(it->path(), std::ios::binary);
      std::uint64_t h = 14695981039346656037ull;
      // The cast matters where char is signed: bytes from 0x80 up would sign-extend and change the
      // hash.
      for (std::istreambuf_iterator<char> c(in), end; c != end; ++c) h = (h ^ static_cast<unsigned char>(*c)) * 1099511628211ull;
      files[rel] = HexDigest(h);
    }
  }
  std::uint64_t all = 14695981039346656037ull;
  nlohmann::ordered_json list = nlohmann::ordered_json::object();
  for (const auto& [path, digest] : files) {
    // The separators keep the path and digest boundaries distinct, so shifting characters between
    // neighbours changes the input.
    for (const unsigned char c : path + '\0' + digest + '\n') all = (all ^ c) * 1099511628211ull;
    list[path] = digest;
  }
  return {{"digest", HexDigest(all)}, {"files", list}};
}

namespace {

// The game's keys in the store, with their values as the game reads them.
nlohmann::ordered_json GamePrefs() {
  nlohmann::ordered_json prefs = nlohmann::ordered_json::object();
  using namespace PrefKeys;
  for (const char* key : {IsFisrtEnterGame, MaxLevel, Sound, Vib, Tool_run, Tool_shield, inf_maxScore, NewUser_Fight,
                          NewUser_Jump, NewUser_Tools, result_reward_p, IsFromCasualGameMaterial,
                          IsCasualGameGuidanceFinish}) {
    // Absent keys stay out of the header, so a key that was not set can be told from one stored as
    // 0.
    if (engine::Prefs::HasKey(key)) prefs[key] = engine::Prefs::GetInt(key);
  }
  for (const char* key : {Gold, Gold_unparsed}) {
    if (engine::Prefs::HasKey(key)) prefs[key] = engine::Prefs::GetString(key);
  }
  // Looks 20 levels past the highest one stored, at least level 1: MaxLevel 7 checks levels 1 to
  // 27.
  const int top = std::max(engine::Prefs::GetInt(MaxLevel, 1), 1) + 20;
  for (int level = 1; level <= top; ++level) {
    const std::string key = PassSpeed(level);
    if (engine::Prefs::HasKey(key)) prefs[key] = engine::Prefs::GetFloat(key);
  }
  return prefs;
}

}  // namespace

// Reseeds the engine's generator as a side effect, so call it just before the session starts:
// random numbers drawn between this call and the first frame are not accounted for in the replay.
nlohmann::ordered_json SessionHeader(const std::string& mode, const nlohmann::ordered_json& settings) {
  engine::Random::Seed(kSessionSeed);
  nlohmann::ordered_json h;
  h["format"] = kFormatVersion;
  h["program"] = std::string("stepfight ") + SF_VERSION;
  h["mode"] = mode;
  h["assets"] = AssetDigest();
  h["settings"] = settings;
  h["seeds"] = {{"random", kSessionSeed}};
  h["prefs"] = GamePrefs();
  return h;
}

std::unique_ptr<Recorder> Recorder::ToFile(const std::filesystem::path& file, const nlohmann::ordered_json& header,
                                           std::string* error) {
  std::unique_ptr<Recorder> r(new Recorder());
  r->writer_ = ReplayWriter::Create(file, header, error);
  if (!r->writer_) return nullptr;
  r->Install();
  return r;
}

namespace {
// The size in screen points of the window the session is shown in; none without one.
std::optional<glm::ivec2> ShownWindowSize() {
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return std::nullopt;
  SDL_Window* window = SDL_GL_GetCurrentWindow();
  if (window == nullptr) return std::nullopt;
  int w = 0, h = 0;
  SDL_GetWindowSize(window, &w, &h);
  return glm::ivec2(w, h);
}

// F9 keeps the session so far, whichever window has the focus.
int KeepOnF9(void* recorder, SDL_Event* e) {
  if (e->type == SDL_KEYDOWN && e->key.keysym.sym == SDLK_F9 && !e->key.repeat)
    static_cast<Recorder*>(recorder)->KeepSoon();
  return 0;
}
}  // namespace

std::unique_ptr<Recorder> Recorder::Kept(const std::filesystem::path& file, double minutes,
                                         const nlohmann::ordered_json& header) {
  std::unique_ptr<Recorder> r(new Recorder());
  r->kept_ = std::make_unique<Replay>();
  r->kept_->header = header;
  r->keptFile_ = file;
  r->keptMinutes_ = minutes;
  r->Install();
  // The watch holds a raw pointer. Moving the unique_ptr leaves the object in place, and the
  // destructor removes the watch with this same pointer, since SDL matches callback and user data
  // together.
  SDL_AddEventWatch(KeepOnF9, r.get());
  r->watch_ = r.get();
  return r;
}

void Recorder::Install() {
  engine::Input::SetTap([this](std::span<const engine::InputEvent> events) { Tap(events); });
}

// Order matters: the previous frame must be passed on before open_ is overwritten, and its
// checkpoint must follow it. The third call, for example, completes frame 2 and opens frame 3.
void Recorder::Tap(std::span<const engine::InputEvent> events) {
  const FrameClock::Closed closed = clock_.BeginFrame();
  if (hasOpen_) {
    open_.check = closed.check;
    if (writer_) writer_->AddFrame(open_);
    if (kept_) kept_->frames.push_back(open_);
  }
  if (closed.checkpoint) {
    Checkpoint point{closed.frame, closed.state};
    if (writer_) writer_->Checkpoint(point);
    if (kept_) kept_->checkpoints.push_back(std::move(point));
  }
  open_ = Frame{};
  open_.dt = engine::Time::UnscaledDeltaTime();
  // The span is only a view, so the events are copied to outlive this call.
  open_.events.assign(events.begin(), events.end());
  const glm::ivec2 screen(engine::Screen::Width(), engine::Screen::Height());
  // Sizes are stored only when they change; the initial -1 by -1 makes the first frame carry one.
  if (screen != screen_) open_.screen = screen_ = screen;
  if (const auto window = ShownWindowSize(); window && *window != window_) open_.window = window_ = *window;
  hasOpen_ = true;
  if (keepSoon_) {
    keepSoon_ = false;
    Keep();
  }
}

bool Recorder::Keep() {
  if (!kept_) return false;
  Replay copy;
  copy.header = kept_->header;
  // Checkpoints stand in for seconds here. With 0.5 minutes and 100 checkpoints, index 100 - 30 -
  // 1 = 69 is picked and showing starts at the frame after it, leaving 30 checkpoints to show.
  // With 30 or fewer, it starts at frame 1.
  const std::size_t seconds = static_cast<std::size_t>(std::llround(keptMinutes_ * 60.0));
  const auto& points = kept_->checkpoints;
  copy.header["showFrom"] = points.size() > seconds ? points[points.size() - seconds - 1].frame + 1 : 1;
  copy.frames = kept_->frames;
  // The frame under way (at the end, the session's last) goes in as the last frame, its end
  // state not seen, as a recording to a file ends.
  if (hasOpen_) copy.frames.push_back(open_);
  copy.checkpoints = points;
  copy.trailing = engine::Input::Untaken();
  copy.complete = true;
  std::string error;
  if (!WriteReplay(keptFile_, copy, &error)) {
    engine::log::Error("replay: " + error);
    return false;
  }
  std::ostringstream minutes;
  minutes << keptMinutes_;
  engine::log::Info("replay: kept the last " + minutes.str() + " min in " + keptFile_.string());
  return true;
}

Recorder::~Recorder() {
  engine::Input::SetTap({});
  if (watch_ != nullptr) SDL_DelEventWatch(KeepOnF9, watch_);
  if (kept_) {
    Keep();
    return;
  }
  // The last frame's check is left at 0: its end state is not seen (the game ends after it).
  std::vector<engine::InputEvent> trailing = engine::Input::Untaken();
  // The clock has already counted this frame, so adding it brings the written frames up to
  // clock_.Frames(). ReadReplay rejects an end record whose count differs.
  if (hasOpen_) {
    writer_->AddFrame(open_);
  }
  writer_->End(clock_.Frames(), trailing);
}

}  // namespace stepfight::replay
