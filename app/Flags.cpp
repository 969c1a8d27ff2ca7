/*
 * Turns flag text into numbers, or into a one-line message that names the flag, the text and the
 * accepted range. Both parsers check every character first, let std::from_chars convert, and
 * compare with the range, so the caller's error string is written only on refusal. Fail builds
 * each message from the Quoted text and limits already turned into text.
 */
#include "app/Flags.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace stepfight {
namespace {

// Shows at most 40 bytes of the text and turns control characters into '?', so a pasted line break
// cannot split the message; 50 letters come out as the first 40 and "...".
std::string Quoted(std::string_view text) {
  constexpr std::size_t kShown = 40;
  std::string out = "\"";
  for (char c : text.substr(0, kShown)) out += (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) ? '?' : c;
  if (text.size() > kShown) out += "...";
  return out + "\"";
}

std::string Fail(std::string_view flag, std::string_view text, std::string_view what, const std::string& min,
                 const std::string& max) {
  return std::string(flag) + ": " + Quoted(text) + " " + std::string(what) + " (accepted: " + min + " to " + max + ")";
}

}  // namespace

std::string ShowNumber(double value) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.6g", value);
  return buf;
}

std::optional<std::int64_t> ParseIntFlag(std::string_view flag, std::string_view text, std::int64_t min,
                                         std::int64_t max, std::string& error) {
  const std::string lo = std::to_string(min), hi = std::to_string(max);
  const std::size_t digitsFrom = !text.empty() && text.front() == '-' ? 1 : 0;
  // A lone '-' has size 1 and digitsFrom 1, so it fails here just as empty text does.
  bool digits = text.size() > digitsFrom;
  for (std::size_t i = digitsFrom; i < text.size(); ++i) digits = digits && text[i] >= '0' && text[i] <= '9';
  if (!digits) {
    error = Fail(flag, text, "is not a whole decimal number", lo, hi);
    return std::nullopt;
  }
  std::int64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 10);
  // On overflow from_chars leaves value at 0, which could lie inside the range, so ec has to be
  // tested as well.
  if (ec == std::errc::result_out_of_range || (ec == std::errc() && (value < min || value > max))) {
    error = Fail(flag, text, "is out of range", lo, hi);
    return std::nullopt;
  }
  if (ec != std::errc() || end != text.data() + text.size()) {
    error = Fail(flag, text, "is not a whole decimal number", lo, hi);
    return std::nullopt;
  }
  return value;
}

std::optional<double> ParseRealFlag(std::string_view flag, std::string_view text, double min, double max,
                                    std::string& error) {
  const std::string lo = ShowNumber(min), hi = ShowNumber(max);
  // Digits, one point, an exponent: what from_chars reads, minus "nan", "inf" and a leading '+'.
  bool plain = !text.empty();
  for (char c : text) {
    plain = plain && ((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E');
  }
  double value = 0;
  const auto [end, ec] = plain ? std::from_chars(text.data(), text.data() + text.size(), value)
                               : std::from_chars_result{text.data(), std::errc::invalid_argument};
  // A leftover tail is refused: "1.5-2" passes the character check, but from_chars stops after
  // 1.5.
  if (ec == std::errc::invalid_argument || end != text.data() + text.size()) {
    error = Fail(flag, text, "is not a number", lo, hi);
    return std::nullopt;
  }
  // Too large or too small to hold (1e999, 1e-999) is outside any range worth taking.
  if (ec == std::errc::result_out_of_range || !std::isfinite(value) || value < min || value > max) {
    error = Fail(flag, text, "is out of range", lo, hi);
    return std::nullopt;
  }
  return value;
}

}  // namespace stepfight
