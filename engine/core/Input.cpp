/*
 * Turns queued input events into a frame-by-frame state of pointer, keys, touches and typed text.
 * Live feeds and a playing script append to one queue, and feeding alone changes no query's
 * answer: BeginFrame drains the queue in order and updates what the queries read. Touch events
 * that would hide a phase go back on the queue for the next frame. Scripts are built in code or
 * parsed from text. All of it is one EngineState part, so a reset drops queue, script and tap
 * together.
 */
#include "engine/core/Input.h"
#include "engine/core/EngineState.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <sstream>

namespace engine {
namespace {

// A button's state in one frame: held, and whether it went down or up in the frame.
struct Button {
  // A press and release within one frame leave down and up both true with held false, so a quick
  // tap is still visible to that frame's queries.
  bool held = false, down = false, up = false;
  void Press() {
    // A repeated down while held, such as keyboard auto-repeat, makes no new down edge.
    if (!held) held = down = true;
  }
  void Release() {
    if (held) {
      held = false;
      up = true;
    }
  }
  void NewFrame() { down = up = false; }
};

struct State {
  Button pointer;
  glm::vec2 pointerPosition{0.f};
  std::vector<Touch> touches;
  std::array<Button, kKeyCount> keys{};
  // Oldest first: touches held back by the last BeginFrame, then whatever was fed since.
  std::vector<InputEvent> queue;
  std::vector<InputEvent> typed;  // this frame's Text and Erase events
  InputScript script;
  // Index of the first script entry not yet queued; scriptFrame counts the BeginFrame calls since
  // Play.
  std::size_t scriptNext = 0;
  int scriptFrame = 0;
  bool scriptPlaying = false;
  // Touch events held back by the last BeginFrame sit at the queue's front; they were tapped.
  std::size_t heldBack = 0;
  Input::Tap tap;
};

// Looked up on each call, so a reset gives callers a fresh State; a reference must not be kept
// across one.
State& Inputs() { return EngineState::Part<State>(); }

// Indexed by the Key value, so the order has to match the enum's.
constexpr std::array<std::string_view, kKeyCount> kKeyNames = {"Left",  "Right", "Up",    "Down",
                                                               "Space", "Enter", "Escape", "Pause"};

// Down, move and up each carry a position, so a press also moves the pointer, and the last
// position stays readable after release.
void ApplyPointer(State& s, const InputEvent& e) {
  s.pointerPosition = e.position;
  if (e.kind == InputEvent::Kind::PointerDown) s.pointer.Press();
  if (e.kind == InputEvent::Kind::PointerUp) s.pointer.Release();
}

void ApplyKey(State& s, const InputEvent& e) {
  Button& k = s.keys[static_cast<std::size_t>(e.key)];
  if (e.kind == InputEvent::Kind::KeyDown) k.Press();
  if (e.kind == InputEvent::Kind::KeyUp) k.Release();
}

// Per-finger bookkeeping of one BeginFrame.
struct FingerFrame {
  int fingerId;
  bool began = false, ended = false, deferred = false;
};

// Applies a touch event; returns false when it must wait for the next frame (so that a
// touch that begins and ends between two frames shows both phases).
bool ApplyTouch(State& s, std::vector<FingerFrame>& frame, const InputEvent& e) {
  auto it = std::find_if(frame.begin(), frame.end(), [&](const FingerFrame& f) { return f.fingerId == e.fingerId; });
  if (it == frame.end()) it = frame.insert(frame.end(), FingerFrame{e.fingerId});
  FingerFrame& f = *it;
  // Once one event of a finger waits, its later ones must wait too, or they would overtake it.
  if (f.deferred) return false;
  auto touch = std::find_if(s.touches.begin(), s.touches.end(), [&](const Touch& t) { return t.fingerId == e.fingerId; });
  const bool live = touch != s.touches.end();
  switch (e.phase) {
    case TouchPhase::Began:
    case TouchPhase::Moved:
    case TouchPhase::Stationary:
      // The ended touch stays listed until the next BeginFrame, so a new contact with the same id
      // waits rather than overwrite its final phase. The comma expression sets the flag and
      // returns false.
      if (f.ended) return f.deferred = true, false;
      if (!live) {
        // A move without a begin starts the touch.
        s.touches.push_back(Touch{e.fingerId, e.position, glm::vec2(0.f), TouchPhase::Began});
        f.began = true;
      } else {
        // A touch that began this frame stays Began with zero delta; only its position follows.
        // Otherwise deltas add up over the frame: from x 10, moves to 13 and then 18 give 3 + 5 =
        // 8.
        if (touch->phase != TouchPhase::Began) {
          touch->deltaPosition += e.position - touch->position;
          if (touch->position != e.position) touch->phase = TouchPhase::Moved;
        }
        touch->position = e.position;
      }
      return true;
    case TouchPhase::Ended:
    case TouchPhase::Canceled:
      if (!live) return true;  // nothing to end
      if (f.began) return f.deferred = true, false;
      // The final step from the last known position still counts in the delta of the ending frame.
      touch->deltaPosition += e.position - touch->position;
      touch->position = e.position;
      touch->phase = e.phase;
      f.ended = true;
      return true;
  }
  return true;
}

void PullScript(State& s) {
  if (!s.scriptPlaying) return;
  // Counted up before the comparison, so the first BeginFrame after Play takes the entries of
  // frame 1 and any lower. They land behind events already fed.
  ++s.scriptFrame;
  const auto& entries = s.script.Entries();
  while (s.scriptNext < entries.size() && entries[s.scriptNext].frame <= s.scriptFrame) {
    s.queue.push_back(entries[s.scriptNext++].event);
  }
  if (s.scriptNext >= entries.size()) s.scriptPlaying = false;
}

[[nodiscard]] bool ParseNumber(std::string_view word, float& out) {
  std::string text(word);
  std::istringstream in(text);
  in >> out;
  // Reaching the end means the whole word was a number: "12.5" passes, "12.5px" does not.
  return !in.fail() && in.eof();
}

[[nodiscard]] bool ParseInt(std::string_view word, int& out) {
  // Accepts a minus sign but no plus, and reports overflow as an error; the pointer check below
  // rejects trailing characters, as in "3a".
  auto [ptr, ec] = std::from_chars(word.data(), word.data() + word.size(), out);
  return ec == std::errc() && ptr == word.data() + word.size();
}

// The views point into the caller's text and must not outlive it. Splitting at '\r' lets lines
// with Windows endings parse.
std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    std::size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
    if (i > start) out.push_back(line.substr(start, i - start));
  }
  return out;
}

// Parses the words after the frame number; returns an error text or "".
std::string ParseEvent(const std::vector<std::string_view>& w, InputEvent& e) {
  const std::string_view device = w.size() > 1 ? w[1] : "";
  const std::string_view action = w.size() > 2 ? w[2] : "";
  auto position = [&](std::size_t at) {
    // Coordinates must be the last two words, so extra words are an error: "5 pointer down 10 20"
    // has five words, which fits `at` = 3.
    if (w.size() != at + 2) return false;
    return ParseNumber(w[at], e.position.x) && ParseNumber(w[at + 1], e.position.y);
  };
  if (device == "pointer") {
    if (action == "down") e.kind = InputEvent::Kind::PointerDown;
    else if (action == "move") e.kind = InputEvent::Kind::PointerMove;
    else if (action == "up") e.kind = InputEvent::Kind::PointerUp;
    else return "pointer action must be down, move or up";
    if (!position(3)) return "expected: pointer " + std::string(action) + " <x> <y>";
    return "";
  }
  if (device == "key") {
    if (action == "down") e.kind = InputEvent::Kind::KeyDown;
    else if (action == "up") e.kind = InputEvent::Kind::KeyUp;
    else return "key action must be down or up";
    auto key = w.size() == 4 ? KeyFromName(w[3]) : std::nullopt;
    if (!key) return "expected: key " + std::string(action) + " Left|Right|Up|Down|Space|Enter|Escape|Pause";
    e.key = *key;
    return "";
  }
  if (device == "touch") {
    e.kind = InputEvent::Kind::Touch;
    if (action == "began") e.phase = TouchPhase::Began;
    else if (action == "moved") e.phase = TouchPhase::Moved;
    else if (action == "ended") e.phase = TouchPhase::Ended;
    else if (action == "canceled") e.phase = TouchPhase::Canceled;
    else return "touch action must be began, moved, ended or canceled";
    // The count is checked first so that w[3] exists; finger id, x and y are words 3, 4 and 5.
    if (w.size() != 6 || !ParseInt(w[3], e.fingerId) || !position(4)) {
      return "expected: touch " + std::string(action) + " <fingerId> <x> <y>";
    }
    return "";
  }
  return "unknown device \"" + std::string(device) + "\" (pointer, key or touch)";
}

}  // namespace

// No range check: the key must be below kKeyCount.
std::string_view KeyName(Key key) { return kKeyNames[static_cast<std::size_t>(key)]; }

std::optional<Key> KeyFromName(std::string_view name) {
  for (std::size_t i = 0; i < kKeyNames.size(); ++i) {
    if (kKeyNames[i] == name) return static_cast<Key>(i);
  }
  return std::nullopt;
}

InputScript& InputScript::At(int frame, const InputEvent& event) {
  // upper_bound lands after entries of the same frame, so events of one frame keep the order they
  // were added in, while frames may be added in any order.
  auto pos = std::upper_bound(entries_.begin(), entries_.end(), frame,
                              [](int f, const Entry& e) { return f < e.frame; });
  entries_.insert(pos, Entry{frame, event});
  return *this;
}

InputScript& InputScript::Tap(int frame, glm::vec2 position) {
  At(frame, InputEvent{InputEvent::Kind::PointerDown, position});
  // Released one frame later, so that the pointer reads as held for one frame.
  return At(frame + 1, InputEvent{InputEvent::Kind::PointerUp, position});
}

InputScript& InputScript::KeyPress(int frame, Key key) {
  InputEvent e;
  e.key = key;
  e.kind = InputEvent::Kind::KeyDown;
  At(frame, e);
  e.kind = InputEvent::Kind::KeyUp;
  return At(frame + 1, e);
}

std::optional<InputScript> InputScript::Parse(std::string_view text, std::string_view name, std::string* error) {
  InputScript script;
  int lineNo = 0;
  std::size_t start = 0;
  // Without a final newline, start ends at text.size() + 1 and the loop stops; with one, a last
  // empty line is read and skipped. Empty text gives an empty script, and blank or comment-only
  // lines still count in lineNo.
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    ++lineNo;
    if (auto hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
    const auto words = Words(line);
    if (words.empty()) continue;
    std::string problem;
    int frame = 0;
    InputEvent event;
    if (!ParseInt(words[0], frame) || frame < 1) {
      problem = "expected a frame number (1 or more) first";
    } else {
      problem = ParseEvent(words, event);
    }
    // The first bad line ends parsing and no partial script is returned; `error` may be null.
    if (!problem.empty()) {
      if (error) *error = std::string(name) + ":" + std::to_string(lineNo) + ": " + problem;
      return std::nullopt;
    }
    script.At(frame, event);
  }
  return script;
}

bool Input::PointerDownThisFrame() { return Inputs().pointer.down; }
bool Input::PointerHeld() { return Inputs().pointer.held; }
bool Input::PointerUpThisFrame() { return Inputs().pointer.up; }
glm::vec2 Input::PointerPosition() { return Inputs().pointerPosition; }

int Input::TouchCount() { return static_cast<int>(Inputs().touches.size()); }
Touch Input::GetTouch(int index) {
  const auto& t = Inputs().touches;
  // An index out of range gives a default Touch.
  return index >= 0 && index < static_cast<int>(t.size()) ? t[static_cast<std::size_t>(index)] : Touch{};
}
// Refers to the live list, which the next BeginFrame changes; copy what must last longer.
const std::vector<Touch>& Input::Touches() { return Inputs().touches; }

bool Input::KeyHeld(Key key) { return Inputs().keys[static_cast<std::size_t>(key)].held; }
bool Input::KeyDownThisFrame(Key key) { return Inputs().keys[static_cast<std::size_t>(key)].down; }
bool Input::KeyUpThisFrame(Key key) { return Inputs().keys[static_cast<std::size_t>(key)].up; }
const std::vector<InputEvent>& Input::TypedThisFrame() { return Inputs().typed; }

// The queue has no lock, so feeding and BeginFrame belong on one thread.
void Input::Feed(const InputEvent& event) { Inputs().queue.push_back(event); }
void Input::FeedPointerDown(glm::vec2 position) { Feed({InputEvent::Kind::PointerDown, position}); }
void Input::FeedPointerMove(glm::vec2 position) { Feed({InputEvent::Kind::PointerMove, position}); }
void Input::FeedPointerUp(glm::vec2 position) { Feed({InputEvent::Kind::PointerUp, position}); }
void Input::FeedKeyDown(Key key) { Feed({InputEvent::Kind::KeyDown, {}, key}); }
void Input::FeedKeyUp(Key key) { Feed({InputEvent::Kind::KeyUp, {}, key}); }
void Input::FeedTouch(int fingerId, TouchPhase phase, glm::vec2 position) {
  // Key::Left only fills the field; applying a touch event does not read the key.
  Feed({InputEvent::Kind::Touch, position, Key::Left, fingerId, phase});
}

void Input::FeedText(std::string utf8) {
  InputEvent e;
  e.kind = InputEvent::Kind::Text;
  e.text = std::move(utf8);
  Inputs().queue.push_back(std::move(e));
}
void Input::FeedErase() {
  InputEvent e;
  e.kind = InputEvent::Kind::Erase;
  Feed(e);
}

// Replaces a script still playing, dropping its entries not yet queued; events already in the
// queue stay.
void Input::Play(InputScript script) {
  State& s = Inputs();
  s.script = std::move(script);
  s.scriptNext = 0;
  s.scriptFrame = 0;
  s.scriptPlaying = true;
}

void Input::BeginFrame() {
  State& s = Inputs();
  // Runs before the queue is counted, so that scripted events belong to this frame and reach the
  // tap.
  PullScript(s);

  s.pointer.NewFrame();
  for (auto& k : s.keys) k.NewFrame();
  s.typed.clear();
  // Finished touches were kept for one frame so that queries could see their last phase. They go
  // before new events apply, so that a reused finger id starts a new touch.
  std::erase_if(s.touches, [](const Touch& t) {
    return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
  });
  for (auto& t : s.touches) {
    t.phase = TouchPhase::Stationary;
    t.deltaPosition = glm::vec2(0.f);
  }

  // The frame's events are taken from the front of the queue, which keeps its room; touches held
  // back for the next frame go on its end.
  const std::size_t count = s.queue.size();
  if (s.tap) {
    // Touches held back by the last frame were seen then.
    const std::size_t held = std::min(s.heldBack, count);
    // The span points into the queue, so it holds only during the call, and the tap must not feed
    // events while reading it.
    s.tap(std::span<const InputEvent>(s.queue.data() + held, count - held));
  }
  std::vector<FingerFrame> fingers;
  for (std::size_t i = 0; i < count; ++i) {
    InputEvent& e = s.queue[i];
    switch (e.kind) {
      case InputEvent::Kind::PointerDown:
      case InputEvent::Kind::PointerMove:
      case InputEvent::Kind::PointerUp:
        ApplyPointer(s, e);
        break;
      case InputEvent::Kind::KeyDown:
      case InputEvent::Kind::KeyUp:
        ApplyKey(s, e);
        break;
      case InputEvent::Kind::Touch:
        // The copy lands at index `count` or later, outside this loop. push_back may move the
        // queue's storage, so `e` must not be used after it.
        if (!ApplyTouch(s, fingers, e)) s.queue.push_back(InputEvent(e));
        break;
      case InputEvent::Kind::Text:
      case InputEvent::Kind::Erase:
        // Moving the text out is fine here: the tap has already run and this entry is erased
        // below.
        s.typed.push_back(std::move(e));
        break;
      case InputEvent::Kind::Pause:
      case InputEvent::Kind::Resume:
      case InputEvent::Kind::Quit:
        // These change no input state; this function passes them on only through the tap.
        break;
    }
  }
  // What remains is just the held-back touches. If one finger's Began and Ended arrive with a key
  // event, count is 3, the Ended is appended as a fourth, and after the erase it alone is left, so
  // heldBack is 1.
  s.queue.erase(s.queue.begin(), s.queue.begin() + static_cast<std::ptrdiff_t>(count));
  s.heldBack = s.queue.size();
}

// Replaces the former tap; an empty one turns tapping off.
void Input::SetTap(Tap tap) { Inputs().tap = std::move(tap); }

std::vector<InputEvent> Input::Untaken() {
  const State& s = Inputs();
  std::vector<InputEvent> out;
  // Skips held-back touches, which a tap would already have seen, leaving the events fed since the
  // last BeginFrame. The queue and script are only copied from, not advanced.
  std::size_t start = std::min(s.heldBack, s.queue.size());
  out.assign(s.queue.begin() + static_cast<std::ptrdiff_t>(start), s.queue.end());
  // Scripted events the next frame would take count too.
  if (s.scriptPlaying) {
    const auto& entries = s.script.Entries();
    // The + 1 matches PullScript, which raises the frame counter before comparing.
    for (std::size_t i = s.scriptNext; i < entries.size() && entries[i].frame <= s.scriptFrame + 1; ++i)
      out.push_back(entries[i].event);
  }
  return out;
}

}  // namespace engine
