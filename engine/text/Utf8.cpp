/*
 * Decodes UTF-8 strictly and converts it to and from UTF-16. DecodeAt is the single place that
 * judges bytes: IsValid, Sanitize and ToUtf16 step through the text by the length it returns,
 * which is at least 1, so their loops end on any input. Append is the matching encoder, used by
 * Sanitize and FromUtf16.
 */
#include "engine/text/Utf8.h"

#include <cstdint>

namespace engine::utf8 {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

struct Decoded {
  char32_t code;
  std::size_t length;  // bytes taken: the character, or the maximal ill-formed subpart
  bool valid;
};

// One character at `at` (which is inside `text`).
Decoded DecodeAt(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  const std::uint8_t lead = byte(at);
  if (lead < 0x80) return {lead, 1, true};
  std::size_t length = 0;
  char32_t code = 0;
  // Only the second byte has a range that depends on the lead. The limits below shut out overlong
  // forms (after E0 and F0), surrogates (after ED) and codes above U+10FFFF (after F4).
  std::uint8_t low = 0x80, high = 0xBF;  // range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    // Stray continuation bytes, the overlong leads C0 and C1, and F5 to FF cannot start a
    // character; one byte is skipped.
    return {kReplacement, 1, false};
  }
  for (std::size_t i = 1; i < length; ++i) {
    const bool inside = at + i < text.size();
    const std::uint8_t b = inside ? byte(at + i) : 0;
    const std::uint8_t min = i == 1 ? low : 0x80;
    const std::uint8_t max = i == 1 ? high : 0xBF;
    // The offending byte is not consumed, since it may start the next character: E2 82 41 gives
    // length 2, then "A" decodes normally.
    if (!inside || b < min || b > max) return {kReplacement, i, false};
    // E2 82 AC builds up as 0x2, 0x82, 0x20AC.
    code = (code << 6) | (b & 0x3F);
  }
  return {code, length, true};
}

// Callers pass U+FFFD or a code that is neither a surrogate nor above U+10FFFF; nothing is checked
// here.
void Append(std::string& out, char32_t code) {
  if (code < 0x80) {
    out.push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (code >> 6)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else if (code < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (code >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (code >> 18)));
    out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

bool IsHighSurrogate(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLowSurrogate(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

}  // namespace

bool IsValid(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const Decoded d = DecodeAt(text, at);
    if (!d.valid) return false;
    at += d.length;
  }
  return true;
}

std::string Sanitize(std::string_view text) {
  if (IsValid(text)) return std::string(text);
  std::string out;
  // U+FFFD takes three bytes and may replace a single one, so the output can outgrow the input;
  // the reserve is only a first guess.
  out.reserve(text.size() + 8);
  for (std::size_t at = 0; at < text.size();) {
    const Decoded d = DecodeAt(text, at);
    Append(out, d.code);
    at += d.length;
  }
  return out;
}

std::u16string ToUtf16(std::string_view text) {
  std::u16string units;
  // This is enough room: a character of one to three bytes gives one unit, and one of four bytes
  // gives two.
  units.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const Decoded d = DecodeAt(text, at);
    if (d.code >= 0x10000) {
      // U+1F600 leaves v = 0xF600, whose upper bits 0x3D and lower bits 0x200 give the pair D83D
      // DE00.
      const char32_t v = d.code - 0x10000;
      units.push_back(static_cast<char16_t>(0xD800 + (v >> 10)));
      units.push_back(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
    } else {
      units.push_back(static_cast<char16_t>(d.code));
    }
    at += d.length;
  }
  return units;
}

std::string FromUtf16(std::u16string_view units) {
  std::string out;
  out.reserve(units.size());
  for (std::size_t i = 0; i < units.size(); ++i) {
    const char16_t u = units[i];
    if (IsHighSurrogate(u) && i + 1 < units.size() && IsLowSurrogate(units[i + 1])) {
      Append(out, 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (units[i + 1] - 0xDC00));
      // The low half was used with the high one; without this step it would be seen again as a
      // lone surrogate.
      ++i;
    } else if (IsHighSurrogate(u) || IsLowSurrogate(u)) {
      Append(out, kReplacement);
    } else {
      Append(out, u);
    }
  }
  return out;
}

}  // namespace engine::utf8
