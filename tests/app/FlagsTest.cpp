/*
 * Checks how the whole-number and real-number flag parsers judge text. An accepted text comes back
 * as a value in an optional; a refused one leaves it empty and fills an error line with the flag,
 * the quoted text and the accepted range. Tables of cases run through one loop per parser, and the
 * last test covers how awkward text is quoted. Two refusals are kept apart throughout: text that
 * is not a number of the accepted form, and a number outside the range.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/Flags.h"

namespace {

using stepfight::ParseIntFlag;
using stepfight::ParseRealFlag;

struct RealCase {
  const char* text;
  bool ok;
  double value;        // when ok
  const char* error;   // when not
};

TEST(Flags, RealNumbersAreFiniteDecimalsInsideTheRange) {
  // Both bounds are inclusive. Hex floats, nan and inf are refused as text although strtod would
  // read them. Numbers too large or too small for a double, such as 1e999 and 1e-999, still count
  // as numbers and are reported as out of range.
  const RealCase cases[] = {
      {"0.5", true, 0.5, ""},
      {"1", true, 1.0, ""},
      {"5e-3", true, 0.005, ""},
      {"0.0001", true, 0.0001, ""},
      {"nan", false, 0, R"(--dt: "nan" is not a number (accepted: 0.0001 to 1))"},
      {"NaN", false, 0, R"(--dt: "NaN" is not a number (accepted: 0.0001 to 1))"},
      {"inf", false, 0, R"(--dt: "inf" is not a number (accepted: 0.0001 to 1))"},
      {"abc", false, 0, R"(--dt: "abc" is not a number (accepted: 0.0001 to 1))"},
      {"0x1p-4", false, 0, R"(--dt: "0x1p-4" is not a number (accepted: 0.0001 to 1))"},
      {"", false, 0, R"(--dt: "" is not a number (accepted: 0.0001 to 1))"},
      {"0.5s", false, 0, R"(--dt: "0.5s" is not a number (accepted: 0.0001 to 1))"},
      {"1e39", false, 0, R"(--dt: "1e39" is out of range (accepted: 0.0001 to 1))"},
      {"1e999", false, 0, R"(--dt: "1e999" is out of range (accepted: 0.0001 to 1))"},
      {"1e-50", false, 0, R"(--dt: "1e-50" is out of range (accepted: 0.0001 to 1))"},
      {"1e-999", false, 0, R"(--dt: "1e-999" is out of range (accepted: 0.0001 to 1))"},
      {"0", false, 0, R"(--dt: "0" is out of range (accepted: 0.0001 to 1))"},
      {"-0.5", false, 0, R"(--dt: "-0.5" is out of range (accepted: 0.0001 to 1))"},
  };
  for (const RealCase& c : cases) {
    SCOPED_TRACE(c.text);
    std::string error;
    const auto v = ParseRealFlag("--dt", c.text, 0.0001, 1.0, error);
    // The ASSERT below guards the dereference of v: on a mismatch the test ends there and the
    // later cases do not run.
    ASSERT_EQ(v.has_value(), c.ok) << error;
    if (c.ok) EXPECT_DOUBLE_EQ(*v, c.value);
    else EXPECT_EQ(error, c.error);
  }
}

TEST(Flags, WholeNumbersAreDecimalDigitsInsideTheRange) {
  struct Case {
    const char* text;
    bool ok;
    long long value;
    const char* error;
  };
  // A leading space or plus sign is refused, though strtoll would take both. A minus sign is valid
  // form, so -3 is out of range while a lone "-" is no number. The long row of nines overflows 64
  // bits and must still be reported as out of range.
  const Case cases[] = {
      {"1", true, 1, ""},
      {"600", true, 600, ""},
      {"10000000", true, 10000000, ""},
      {"0x10", false, 0, R"(--frames: "0x10" is not a whole decimal number (accepted: 1 to 10000000))"},
      {"1.5", false, 0, R"(--frames: "1.5" is not a whole decimal number (accepted: 1 to 10000000))"},
      {"1e3", false, 0, R"(--frames: "1e3" is not a whole decimal number (accepted: 1 to 10000000))"},
      {" 5", false, 0, R"(--frames: " 5" is not a whole decimal number (accepted: 1 to 10000000))"},
      {"+5", false, 0, R"(--frames: "+5" is not a whole decimal number (accepted: 1 to 10000000))"},
      {"-", false, 0, R"(--frames: "-" is not a whole decimal number (accepted: 1 to 10000000))"},
      {"abc", false, 0, R"(--frames: "abc" is not a whole decimal number (accepted: 1 to 10000000))"},
      {"0", false, 0, R"(--frames: "0" is out of range (accepted: 1 to 10000000))"},
      {"-3", false, 0, R"(--frames: "-3" is out of range (accepted: 1 to 10000000))"},
      {"10000001", false, 0, R"(--frames: "10000001" is out of range (accepted: 1 to 10000000))"},
      {"99999999999999999999999", false, 0,
       R"(--frames: "99999999999999999999999" is out of range (accepted: 1 to 10000000))"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string error;
    const auto v = ParseIntFlag("--frames", c.text, 1, 10'000'000, error);
    ASSERT_EQ(v.has_value(), c.ok) << error;
    if (c.ok) EXPECT_EQ(*v, c.value);
    else EXPECT_EQ(error, c.error);
  }
}

TEST(Flags, LongOrControlTextIsShownCutAndPlain) {
  std::string error;
  // The text is cut to 40 characters plus "..." for display only: the "x" at position 101 is not
  // shown, yet it still decides that this is no number.
  EXPECT_FALSE(ParseIntFlag("--frames", std::string(100, '9') + "x", 1, 10, error));
  EXPECT_EQ(error, "--frames: \"" + std::string(40, '9') + "...\" is not a whole decimal number (accepted: 1 to 10)");
  // The newline is shown as "?", which keeps the message on one line.
  EXPECT_FALSE(ParseRealFlag("--dt", "1\n2", 0.5, 1, error));
  EXPECT_EQ(error, R"(--dt: "1?2" is not a number (accepted: 0.5 to 1))");
}

}  // namespace
