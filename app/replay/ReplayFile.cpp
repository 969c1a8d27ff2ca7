/*
 * Encodes replays to bytes and decodes them again. A file is an eight-byte magic followed by
 * records, each with a length, a type letter, a payload and a CRC: 'H' the JSON header, 'F' a run
 * of frames, 'D' a checkpoint, 'E' the end. ReplayWriter emits records while a session runs, and
 * WriteReplay builds the same layout from a Replay in memory; both share the Put helpers.
 * ReadReplay walks the records and decodes them through Cursor. The header comes first because its
 * format number decides how the frames are packed.
 */
#include "app/replay/ReplayFile.h"

#include <array>
#include <bit>
#include <cstring>
#include <fstream>
#include <iterator>

#include "engine/core/Log.h"

namespace stepfight::replay {

namespace {

constexpr char kMagic[8] = {'S', 'F', 'R', 'E', 'P', 'L', 'A', 'Y'};

// Writes the low byte first by shifting, so the file does not depend on the machine's byte order.
void PutU32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}
void PutU16(std::string& out, std::uint16_t v) {
  out.push_back(static_cast<char>(v & 0xff));
  out.push_back(static_cast<char>(v >> 8));
}
void PutF32(std::string& out, float v) { PutU32(out, std::bit_cast<std::uint32_t>(v)); }
// Seven bits a byte, lowest first, with the top bit set on all but the last byte: 300 becomes 0xAC
// 0x02, and values below 128 take one byte.
void PutVar(std::string& out, std::uint64_t v) {
  while (v >= 0x80) {
    out.push_back(static_cast<char>((v & 0x7f) | 0x80));
    v >>= 7;
  }
  out.push_back(static_cast<char>(v));
}

// Reads from a payload; any read past its end marks it bad.
struct Cursor {
  const unsigned char* p;
  const unsigned char* end;
  bool bad = false;
  // Once bad is set it stays set and later fixed-size reads return 0 without moving, so a caller
  // may do several reads and test bad once at the end.
  bool Need(std::size_t n) {
    if (bad || static_cast<std::size_t>(end - p) < n) return !(bad = true);
    return true;
  }
  std::uint8_t U8() { return Need(1) ? *p++ : 0; }
  std::uint16_t U16() {
    if (!Need(2)) return 0;
    const std::uint16_t v = static_cast<std::uint16_t>(p[0] | (p[1] << 8));
    p += 2;
    return v;
  }
  std::uint32_t U32() {
    if (!Need(4)) return 0;
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(p[i]) << (8 * i);
    p += 4;
    return v;
  }
  float F32() { return std::bit_cast<float>(U32()); }
  // Ten bytes cover 64 bits. If the tenth still has its continuation bit, the value is malformed
  // and the cursor goes bad.
  std::uint64_t Var() {
    std::uint64_t v = 0;
    for (int shift = 0; shift < 64; shift += 7) {
      const std::uint8_t b = U8();
      if (bad) return 0;
      v |= static_cast<std::uint64_t>(b & 0x7f) << shift;
      if (!(b & 0x80)) return v;
    }
    bad = true;
    return 0;
  }
  std::string Rest() {
    std::string s(reinterpret_cast<const char*>(p), static_cast<std::size_t>(end - p));
    p = end;
    return s;
  }
};

using Kind = engine::InputEvent::Kind;
// Decides for both PutEvent and GetEvent whether two floats follow, so a change here changes the
// file format.
bool HasPosition(Kind k) { return k == Kind::PointerDown || k == Kind::PointerMove || k == Kind::PointerUp || k == Kind::Touch; }

// Writes the kind byte and then just the fields that kind uses; other fields of the event are
// dropped. GetEvent must read them in the same order.
void PutEvent(std::string& out, const engine::InputEvent& e) {
  out.push_back(static_cast<char>(e.kind));
  if (e.kind == Kind::Text) {
    PutVar(out, e.text.size());
    out += e.text;
  }
  if (e.kind == Kind::KeyDown || e.kind == Kind::KeyUp) out.push_back(static_cast<char>(e.key));
  if (e.kind == Kind::Touch) {
    // Going through 32 bits keeps a negative id short: -1 is written as 4294967295 in five bytes,
    // and the casts in GetEvent turn it back into -1.
    PutVar(out, static_cast<std::uint32_t>(e.fingerId));
    out.push_back(static_cast<char>(e.phase));
  }
  if (HasPosition(e.kind)) {
    PutF32(out, e.position.x);
    PutF32(out, e.position.y);
  }
}

// Kind, key and phase are range-checked before they are cast to their enums. The numeric values of
// those enums are what the file stores, so reordering them would change the meaning of existing
// recordings. Format 1 ends at Quit, later formats at Erase.
bool GetEvent(Cursor& in, engine::InputEvent& e, int format) {
  const std::uint8_t kind = in.U8();
  if (kind > static_cast<std::uint8_t>(format < 2 ? Kind::Quit : Kind::Erase)) return false;
  e = {};
  e.kind = static_cast<Kind>(kind);
  if (e.kind == Kind::Text) {
    const std::uint64_t length = in.Var();
    // Compared with the bytes left before copying, since the length comes from the file and could
    // point past the payload.
    if (in.bad || length > static_cast<std::uint64_t>(in.end - in.p)) return false;
    e.text.assign(reinterpret_cast<const char*>(in.p), static_cast<std::size_t>(length));
    in.p += length;
  }
  if (e.kind == Kind::KeyDown || e.kind == Kind::KeyUp) {
    const std::uint8_t key = in.U8();
    if (key >= engine::kKeyCount) return false;
    e.key = static_cast<engine::Key>(key);
  }
  if (e.kind == Kind::Touch) {
    e.fingerId = static_cast<int>(static_cast<std::uint32_t>(in.Var()));
    const std::uint8_t phase = in.U8();
    if (phase > static_cast<std::uint8_t>(engine::TouchPhase::Canceled)) return false;
    e.phase = static_cast<engine::TouchPhase>(phase);
  }
  if (HasPosition(e.kind)) {
    e.position.x = in.F32();
    e.position.y = in.F32();
  }
  return !in.bad;
}

// The length counts the payload alone, while the CRC covers the type letter and the payload. With
// four bytes each for length and CRC and one for the type, a record takes 9 bytes more than its
// payload.
std::string Record(char type, const std::string& payload) {
  std::string out;
  PutU32(out, static_cast<std::uint32_t>(payload.size()));
  std::string body(1, type);
  body += payload;
  out += body;
  PutU32(out, Crc32(body.data(), body.size()));
  return out;
}

// The bits of a frame's head varint below its event count.
int HeadBits(int format) { return format < 2 ? 2 : 3; }

// The format a header names (the current one when it names none that this program writes).
int FormatOf(const nlohmann::ordered_json& header) {
  const int format = header.value("format", kFormatVersion);
  return format >= kOldestFormatVersion && format <= kFormatVersion ? format : kFormatVersion;
}

void PutSize(std::string& out, glm::ivec2 size) {
  PutVar(out, static_cast<std::uint32_t>(size.x));
  PutVar(out, static_cast<std::uint32_t>(size.y));
}

// Frames encoded one after another, `lastDt` carried between them.
void PutFrame(std::string& out, const Frame& f, float& lastDt, int format) {
  // Compares bits rather than values, so the reader gets back the exact time step, even where 0
  // and -0 would compare equal.
  const bool newDt = std::bit_cast<std::uint32_t>(f.dt) != std::bit_cast<std::uint32_t>(lastDt);
  const bool window = f.window && format >= 2;
  PutVar(out, (static_cast<std::uint64_t>(f.events.size()) << HeadBits(format)) | (window ? 4u : 0u) |
                  (f.screen ? 2u : 0u) | (newDt ? 1u : 0u));
  if (newDt) PutF32(out, f.dt);
  if (f.screen) PutSize(out, *f.screen);
  if (window) PutSize(out, *f.window);
  lastDt = f.dt;
  for (const auto& e : f.events) PutEvent(out, e);
  PutU16(out, f.check);
}

std::string FramesPayload(int first, const std::string& frames) {
  std::string p;
  PutU32(p, static_cast<std::uint32_t>(first));
  return p + frames;
}

std::string CheckpointPayload(const Checkpoint& c) {
  std::string p;
  PutU32(p, static_cast<std::uint32_t>(c.frame));
  return p + c.state.dump();
}

std::string EndPayload(int frames, const std::vector<engine::InputEvent>& trailing) {
  std::string p;
  PutU32(p, static_cast<std::uint32_t>(frames));
  PutVar(p, trailing.size());
  for (const auto& e : trailing) PutEvent(p, e);
  return p;
}

}  // namespace

// The common reflected CRC-32, as in zip and PNG: the text 123456789 gives 0xCBF43926. The table
// is built on the first call.
std::uint32_t Crc32(const void* data, std::size_t size) {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  std::uint32_t crc = 0xffffffffu;
  const auto* p = static_cast<const unsigned char*>(data);
  for (std::size_t i = 0; i < size; ++i) crc = table[(crc ^ p[i]) & 0xff] ^ (crc >> 8);
  return crc ^ 0xffffffffu;
}

std::unique_ptr<ReplayWriter> ReplayWriter::Create(const std::filesystem::path& file,
                                                   const nlohmann::ordered_json& header, std::string* error) {
  std::unique_ptr<ReplayWriter> w(new ReplayWriter());
  w->path_ = file.string();
  w->file_ = std::fopen(w->path_.c_str(), "wb");
  if (w->file_ == nullptr) {
    if (error) *error = "cannot write " + w->path_ + ": " + std::strerror(errno);
    return nullptr;
  }
  std::fwrite(kMagic, 1, sizeof kMagic, w->file_);
  w->format_ = FormatOf(header);
  w->Write('H', header.dump());
  // Pushes the header out at once, which also brings an early write error to light before
  // recording starts.
  std::fflush(w->file_);
  if (!w->ok_) {
    if (error) *error = "cannot write " + w->path_;
    return nullptr;
  }
  return w;
}

ReplayWriter::~ReplayWriter() {
  if (file_ != nullptr) std::fclose(file_);
}

// After the first short write ok_ stays false and further records are skipped, so the error is
// logged once and nothing is appended behind a partial record.
void ReplayWriter::Write(char type, const std::string& payload) {
  if (!ok_ || file_ == nullptr) return;
  const std::string r = Record(type, payload);
  if (std::fwrite(r.data(), 1, r.size(), file_) != r.size()) {
    ok_ = false;
    engine::log::Error("replay: cannot write " + path_ + "; the recording stops here");
  }
}

// Only encodes into pending_; the frames reach the file when a checkpoint or the end flushes them.
// An empty pending_ marks the start of a new record.
void ReplayWriter::AddFrame(const Frame& frame) {
  if (pending_.empty()) {
    pendingFirst_ = nextFrame_;
    lastDt_ = -1.f;  // each record starts its time steps afresh, so it reads on its own
  }
  PutFrame(pending_, frame, lastDt_, format_);
  ++nextFrame_;
}

void ReplayWriter::FlushFrames() {
  if (pending_.empty()) return;
  Write('F', FramesPayload(pendingFirst_, pending_));
  pending_.clear();
}

// Frames are flushed first so that the checkpoint comes after the frame it describes. The file is
// then flushed too, so if the process dies, the loss is limited to what came after the last
// checkpoint. The parameter type is written in full because this method's name hides it.
void ReplayWriter::Checkpoint(const stepfight::replay::Checkpoint& point) {
  FlushFrames();
  Write('D', CheckpointPayload(point));
  if (ok_ && std::fflush(file_) != 0) {
    ok_ = false;
    engine::log::Error("replay: cannot write " + path_ + "; the recording stops here");
  }
}

void ReplayWriter::End(int frames, const std::vector<engine::InputEvent>& trailing) {
  FlushFrames();
  Write('E', EndPayload(frames, trailing));
  if (file_ != nullptr) {
    // Buffered data may fail to reach the disk only at the close, so its result counts as a write
    // error as well.
    if (std::fclose(file_) != 0 && ok_) {
      ok_ = false;
      engine::log::Error("replay: cannot write " + path_);
    }
    // Keeps the destructor from closing the file a second time and turns any later Write into a
    // no-op.
    file_ = nullptr;
  }
}

// Splits the frames at the checkpoints, as ReplayWriter does. With checkpoints at frames 60 and
// 121, the frame records start at 1, 61 and 122, each of the first two followed by its checkpoint.
// Without replay.complete there is no end record, and ReadReplay will report the result as
// truncated.
bool WriteReplay(const std::filesystem::path& file, const Replay& replay, std::string* error) {
  std::string out(kMagic, sizeof kMagic);
  out += Record('H', replay.header.dump());
  const int format = FormatOf(replay.header);
  std::size_t next = 0;
  std::string frames;
  float lastDt = -1.f;
  int first = 1;
  // next is the number of frames encoded so far, so the following record starts at frame next + 1.
  // first may change only after the current record has used it. When no frames are waiting, as
  // with two checkpoints on one frame, no record is written.
  auto flush = [&] {
    if (!frames.empty()) out += Record('F', FramesPayload(first, frames));
    frames.clear();
    lastDt = -1.f;
    first = static_cast<int>(next) + 1;
  };
  for (const Checkpoint& c : replay.checkpoints) {
    while (next < replay.frames.size() && static_cast<int>(next) < c.frame) PutFrame(frames, replay.frames[next++], lastDt, format);
    flush();
    out += Record('D', CheckpointPayload(c));
  }
  while (next < replay.frames.size()) PutFrame(frames, replay.frames[next++], lastDt, format);
  flush();
  if (replay.complete) out += Record('E', EndPayload(static_cast<int>(replay.frames.size()), replay.trailing));
  std::ofstream f(file, std::ios::binary | std::ios::trunc);
  f.write(out.data(), static_cast<std::streamsize>(out.size()));
  // Closing before the test lets errors from the final flush show in the stream state.
  f.close();
  if (!f) {
    if (error) *error = "cannot write " + file.string();
    return false;
  }
  return true;
}

// Reads the whole file, then takes it record by record: bounds, checksum, and only then the
// contents. A failure returns the status along with the frames and checkpoints decoded up to that
// point, which is what makes playing a truncated file possible.
ReadResult ReadReplay(const std::filesystem::path& file) {
  ReadResult r;
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    r.status = ReadStatus::NotReplay;
    r.error = file.string() + ": cannot be read";
    return r;
  }
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string name = file.string();
  if (bytes.size() < sizeof kMagic || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0) {
    r.status = ReadStatus::NotReplay;
    r.error = name + " is not a replay file";
    return r;
  }
  std::size_t at = sizeof kMagic;
  bool haveHeader = false;
  int format = kFormatVersion;
  auto fail = [&](ReadStatus status, const std::string& what) {
    r.status = status;
    r.error = name + ": " + what;
    return r;
  };
  while (at < bytes.size()) {
    // Nine bytes is a record with an empty payload. Testing this first also keeps the subtraction
    // below from wrapping around.
    if (bytes.size() - at < 9) return fail(ReadStatus::Truncated, "truncated after frame " + std::to_string(r.replay.frames.size()));
    Cursor len{reinterpret_cast<const unsigned char*>(bytes.data() + at), reinterpret_cast<const unsigned char*>(bytes.data() + at + 4)};
    const std::uint32_t size = len.U32();
    if (bytes.size() - at - 9 < size)
      return fail(ReadStatus::Truncated, "truncated after frame " + std::to_string(r.replay.frames.size()));
    const char* body = bytes.data() + at + 4;
    Cursor crc{reinterpret_cast<const unsigned char*>(body + 1 + size), reinterpret_cast<const unsigned char*>(body + 5 + size)};
    // Checked before decoding, so accidental damage is reported as such rather than as a strange
    // frame or event.
    if (crc.U32() != Crc32(body, size + 1))
      return fail(ReadStatus::Corrupt, "corrupt record at byte " + std::to_string(at) + " (checksum)");
    const char type = body[0];
    Cursor c{reinterpret_cast<const unsigned char*>(body + 1), reinterpret_cast<const unsigned char*>(body + 1 + size)};
    at += 9 + size;
    if (!haveHeader) {
      if (type != 'H') return fail(ReadStatus::Corrupt, "no header record");
      // Parsing without exceptions gives a discarded value on bad JSON, which the is_object test
      // then rejects.
      r.replay.header = nlohmann::ordered_json::parse(c.Rest(), nullptr, false);
      if (!r.replay.header.is_object() || !r.replay.header.contains("format"))
        return fail(ReadStatus::Corrupt, "unreadable header");
      const auto& named = r.replay.header["format"];
      if (!named.is_number_integer() || named.get<int>() < kOldestFormatVersion || named.get<int>() > kFormatVersion)
        return fail(ReadStatus::WrongVersion, "replay format " + named.dump() + ", this program plays formats " +
                                                  std::to_string(kOldestFormatVersion) + " to " +
                                                  std::to_string(kFormatVersion) + " (recorded by " +
                                                  r.replay.header.value("program", std::string("?")) + ")");
      format = named.get<int>();
      haveHeader = true;
      // Only the first record may be a header; a second 'H' ends up at the unknown type error.
      continue;
    }
    if (r.replay.complete) return fail(ReadStatus::Corrupt, "records after the end record");
    // at has already moved past this record, so its full size is taken off again to name where it
    // starts.
    const std::string where = "corrupt record at byte " + std::to_string(at - 9 - size);
    if (type == 'F') {
      const std::uint32_t first = c.U32();
      // Frame numbers start at 1 and must continue without a gap or repeat: after 60 frames the
      // next record has to say 61.
      if (first != r.replay.frames.size() + 1) return fail(ReadStatus::Corrupt, where + " (frames out of order)");
      std::vector<Frame> frames;
      // Mirrors the reset on the writing side. A record whose first frame brings no time step
      // leaves this at -1 and is rejected.
      float lastDt = -1.f;
      while (!c.bad && c.p < c.end) {
        Frame f;
        const std::uint64_t head = c.Var();
        if (head & 1) lastDt = c.F32();
        if (lastDt < 0.f) return fail(ReadStatus::Corrupt, where + " (no time step)");
        f.dt = lastDt;
        // Reads width before height. The limit makes the casts to int fit; a read past the end
        // yields 0 by 0 here and is caught by the c.bad test after the check is read.
        auto getSize = [&c]() -> std::optional<glm::ivec2> {
          const std::uint64_t w = c.Var(), h = c.Var();
          if (w > 1'000'000 || h > 1'000'000) return std::nullopt;
          return glm::ivec2(static_cast<int>(w), static_cast<int>(h));
        };
        if ((head & 2) && !(f.screen = getSize())) return fail(ReadStatus::Corrupt, where + " (screen size)");
        // In format 1 this bit belongs to the event count: head 13 there means three events and a
        // new time step, not a window size.
        if (format >= 2 && (head & 4) && !(f.window = getSize()))
          return fail(ReadStatus::Corrupt, where + " (window size)");
        const std::uint64_t count = head >> HeadBits(format);
        // An event takes at least one byte, so a count above the payload size cannot be true.
        // Testing it before the resize avoids a huge allocation.
        if (count > size) return fail(ReadStatus::Corrupt, where + " (event count)");
        f.events.resize(count);
        for (auto& e : f.events)
          if (!GetEvent(c, e, format)) return fail(ReadStatus::Corrupt, where + " (event)");
        f.check = c.U16();
        if (c.bad) return fail(ReadStatus::Corrupt, where + " (frame)");
        frames.push_back(std::move(f));
      }
      // Whole records only: a record is kept once it decoded to its end.
      r.replay.frames.insert(r.replay.frames.end(), frames.begin(), frames.end());
    } else if (type == 'D') {
      Checkpoint point;
      point.frame = static_cast<int>(c.U32());
      point.state = nlohmann::ordered_json::parse(c.Rest(), nullptr, false);
      if (c.bad || !point.state.is_object()) return fail(ReadStatus::Corrupt, where + " (digest)");
      r.replay.checkpoints.push_back(std::move(point));
    } else if (type == 'E') {
      const std::uint32_t frames = c.U32();
      const std::uint64_t count = c.Var();
      if (c.bad || frames != r.replay.frames.size() || count > size) return fail(ReadStatus::Corrupt, where + " (end)");
      r.replay.trailing.resize(count);
      for (auto& e : r.replay.trailing)
        if (!GetEvent(c, e, format)) return fail(ReadStatus::Corrupt, where + " (end)");
      r.replay.complete = true;
    } else {
      return fail(ReadStatus::Corrupt, where + " (unknown record type)");
    }
  }
  // Reached when the file stops right after the magic, since any other first record has already
  // failed above.
  if (!haveHeader) return fail(ReadStatus::Truncated, "no header");
  if (!r.replay.complete)
    return fail(ReadStatus::Truncated, "truncated after frame " + std::to_string(r.replay.frames.size()) +
                                           " (the session did not end; --allow-truncated plays up to there)");
  return r;
}

}  // namespace stepfight::replay
