/*
 * Decodes one table row from big-endian bytes through a cursor that the readers share.
 * readFromBytes sets the data and the start, reads the leading length, then lets the row class's
 * readImpl pull its columns, so they must be read in file order. Numeric readers go through Take,
 * which checks bounds and throws; a failed string is recorded instead and the row carries on.
 */
#include "tables/LocalBean.h"

#include <bit>
#include <cstring>
#include <limits>
#include <vector>

#include "engine/core/Log.h"

namespace LocalModels {

const std::int64_t LocalBean::t19700101 = 621355968000000000LL;
const std::int32_t LocalBean::time_factor = 10000;

namespace {

// Largest tick count a date may have (9999-12-31 23:59:59.9999999).
constexpr std::int64_t kMaxTicks = 3155378975999999999LL;

std::uint64_t BigEndian(const std::uint8_t* p, std::size_t count) {
  std::uint64_t v = 0;
  for (std::size_t i = 0; i < count; ++i) v = (v << 8) | p[i];
  return v;
}

// Copies the bytes as UTF-8 text. Each maximal ill-formed part (a bad byte, or the valid
// start of a sequence that breaks off) becomes one U+FFFD, as standard decoders do.
std::string DecodeUtf8(std::span<const std::uint8_t> bytes) {
  std::size_t ascii = 0;
  while (ascii < bytes.size() && bytes[ascii] < 0x80) ++ascii;
  // Pure ASCII is copied as it stands; a single byte from 0x80 up sends the whole text through the
  // checking loop.
  if (ascii == bytes.size()) return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  const std::size_t n = bytes.size();
  while (i < n) {
    const std::uint8_t b = bytes[i];
    if (b < 0x80) {
      out += static_cast<char>(b);
      ++i;
      continue;
    }
    // Sequence length and the range of the second byte (which rules out overlong forms,
    // surrogates and code points above U+10FFFF); later bytes are 80..BF.
    std::size_t len = 0;
    std::uint8_t lo = 0x80, hi = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) len = 2;
    else if (b >= 0xE0 && b <= 0xEF) {
      len = 3;
      if (b == 0xE0) lo = 0xA0;
      if (b == 0xED) hi = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      len = 4;
      if (b == 0xF0) lo = 0x90;
      if (b == 0xF4) hi = 0x8F;
    }
    // Starts at 1 so that a bad lead byte is still stepped over. For E2 82 41 the loop stops with
    // good at 2: one U+FFFD goes out and decoding resumes at 41, the letter A.
    std::size_t good = 1;  // bytes of the sequence that are well formed so far
    while (len > 0 && good < len && i + good < n) {
      const std::uint8_t c = bytes[i + good];
      if (good == 1 ? (c < lo || c > hi) : (c < 0x80 || c > 0xBF)) break;
      ++good;
    }
    if (len > 0 && good == len) out.append(reinterpret_cast<const char*>(&bytes[i]), len);
    else out += "\xEF\xBF\xBD";
    i += good;
  }
  return out;
}

}  // namespace

std::string ColumnPrefix(const char* column) {
  return column && *column ? "column " + std::string(column) + ": " : std::string();
}

int LocalBean::readFromBytes(std::span<const std::uint8_t> data, int startPos) {
  raws = data;
  position = startPos;
  column_ = "";
  stringProblem_.clear();
  // Kept for getLength but does not bound the row: the columns that readImpl reads decide where it
  // ends.
  messageLength = readShort();
  if (!readImpl()) return -1;
  return position;
}

const std::uint8_t* LocalBean::Take(std::size_t count) {
  // The position is checked first so that the unsigned subtraction cannot wrap. The throw comes
  // before the cursor moves, so a failed Take consumes nothing.
  if (position < 0 || static_cast<std::size_t>(position) > raws.size() ||
      raws.size() - static_cast<std::size_t>(position) < count) {
    throw TableReadError("table data ends at offset " + std::to_string(raws.size()) + ", " +
                         std::to_string(count) + " bytes wanted at offset " + std::to_string(position));
  }
  const std::uint8_t* p = raws.data() + position;
  position += static_cast<std::int32_t>(count);
  return p;
}

// The cast brings back the sign: FF FE gives 0xFFFE, which is -2.
std::int16_t LocalBean::readShort() { return static_cast<std::int16_t>(BigEndian(Take(2), 2)); }

// Takes two bytes; any value other than 1 is false.
bool LocalBean::readBool() { return readShort() == 1; }

std::int32_t LocalBean::readInt() { return static_cast<std::int32_t>(BigEndian(Take(4), 4)); }

std::int64_t LocalBean::readLong() { return static_cast<std::int64_t>(BigEndian(Take(8), 8)); }

std::int64_t LocalBean::readDate() {
  std::int64_t millis = readLong();
  constexpr std::int64_t lowest = -t19700101 / 10000;
  constexpr std::int64_t highest = (kMaxTicks - t19700101) / 10000;
  // Checked before the multiplication so that it cannot overflow. 0 ms gives t19700101 itself and
  // 1000 ms adds 10000000 ticks.
  if (millis < lowest || millis > highest) {
    throw TableReadError("date out of range: " + std::to_string(millis) + " ms");
  }
  return t19700101 + millis * time_factor;
}

float LocalBean::readFloat() { return std::bit_cast<float>(static_cast<std::uint32_t>(BigEndian(Take(4), 4))); }

double LocalBean::readDouble() { return std::bit_cast<double>(BigEndian(Take(8), 8)); }

void LocalBean::readBytes(std::span<std::uint8_t> datas, int buffLength) {
  for (int i = 0; i < buffLength; ++i) {
    if (static_cast<std::size_t>(i) >= datas.size()) {
      throw TableReadError("byte buffer of " + std::to_string(datas.size()) + " too small for " +
                           std::to_string(buffLength));
    }
    datas[static_cast<std::size_t>(i)] = *Take(1);
  }
}

std::string LocalBean::readLocalString() {
  try {
    int length = readShort();
    // The length includes its own two bytes: 5 means three bytes of text, 2 an empty string.
    if (length < 2) throw TableReadError("string length " + std::to_string(length) + " below 2");
    const auto count = static_cast<std::size_t>(length - 2);
    if (raws.size() - static_cast<std::size_t>(position) >= count) {
      // Whole text present: decode in place.
      return DecodeUtf8(std::span<const std::uint8_t>(Take(count), count));
    }
    std::vector<std::uint8_t> bytes(count);
    // Bytes are taken one by one, so the cursor ends at the end of the data and a numeric column
    // after this one throws.
    readBytes(bytes, length - 2);  // runs into the end of the data and throws there
    return DecodeUtf8(bytes);
  } catch (const std::exception& e) {
    engine::log::Info(std::string("get string ecode error ") + e.what());
    // The first failure is kept, since later strings may fail merely because the cursor is already
    // misplaced.
    if (stringProblem_.empty()) stringProblem_ = ColumnPrefix(column_) + e.what();
    return "";
  }
}

}  // namespace LocalModels
