/*
 * Tests how ill-formed UTF-8 and UTF-16 turn into U+FFFD. One table of inputs and expected outputs
 * drives Sanitize, IsValid and the round trip through UTF-16, so all of them must agree on each
 * input.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/text/Utf8.h"

using namespace engine::utf8;

namespace {

TEST(Utf8Test, IllFormedSequencesBecomeOneReplacementPerMaximalSubpart) {
  struct Case {
    const char* what;
    std::string in, out;
  };
  const Case cases[] = {
      {"valid text is unchanged", "Grüße, 世界 😀", "Grüße, 世界 😀"},
      // The example of the Unicode standard (U+FFFD substitution of maximal subparts).
      {"standard example", "\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64",
       "a\uFFFD\uFFFD\uFFFDb\uFFFDc\uFFFD\uFFFDd"},
      {"overlong", "\xC0\xAF", "\uFFFD\uFFFD"},
      {"surrogate encoded", "\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"truncated at the end", "ab\xE4\xB8", "ab\uFFFD"},
      {"lone continuation", "\x80", "\uFFFD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Sanitize(c.in), c.out);
    // Text is valid exactly when there is nothing to replace, so the expected output also gives
    // the expected verdict.
    EXPECT_EQ(IsValid(c.in), c.in == c.out);
    EXPECT_TRUE(IsValid(Sanitize(c.in)));
    EXPECT_EQ(FromUtf16(ToUtf16(c.in)), c.out);
  }
}

TEST(Utf8Test, Utf16UnitsAndLoneSurrogates) {
  const std::u16string units = ToUtf16("a😀é");
  EXPECT_EQ(units, (std::u16string{u'a', 0xD83D, 0xDE00, u'é'}));
  EXPECT_EQ(FromUtf16(units), "a😀é");
  // The first two units are 'a' and the high half of the pair; the rest begins with the orphaned
  // low half.
  EXPECT_EQ(FromUtf16(units.substr(0, 2)), "a\uFFFD");
  EXPECT_EQ(FromUtf16(units.substr(2)), "\uFFFDé");
  EXPECT_EQ(FromUtf16(std::u16string{0xDE00, 0xD83D}), "\uFFFD\uFFFD");
}

}  // namespace
