#include <gtest/gtest.h>

#include <string>

#include "engine/text/Regex.h"

using engine::Regex;

namespace {

// Three look-aheads and a length, written in free-spacing mode with comments.
constexpr const char* kStrongPassword = R"(
  (?=.*\d)      # a digit somewhere
  (?=.*[a-z])   # a lower-case letter
  (?=.*[A-Z])   # an upper-case letter
  .{8,50}       # eight characters or more
)";

TEST(RegexTest, LookAheadsInFreeSpacingModeWithComments) {
  auto re = Regex::Compile(kStrongPassword, Regex::Extended);
  ASSERT_TRUE(re.has_value());
  struct Case {
    std::string text;
    bool search;
    bool full;
  };
  const Case cases[] = {
      {"abcDEF12", true, true},
      {"abcdef12", false, false},            // no upper case
      {"ABCDEF12", false, false},            // no lower case
      {"abcDEFgh", false, false},            // no digit
      {"aB3defg", false, false},             // seven characters
      {std::string(57, 'x') + "aB3", true, false},  // sixty: found, but not whole
      {"short aB3 but the rest is long enough", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(re->Search(c.text), c.search);
    EXPECT_EQ(re->FullMatch(c.text), c.full);
  }
  // Without free spacing the blanks and comments are part of the pattern.
  EXPECT_FALSE(engine::RegexSearch(kStrongPassword, "abcDEF12"));
}

TEST(RegexTest, FullMatchAnchorsBothEnds) {
  const char* email = R"(^([0-9a-zA-Z]([-.\w]*[0-9a-zA-Z])+@([0-9a-zA-Z][-\w]*[0-9a-zA-Z]\.)+[a-zA-Z]{2,9})$)";
  struct Case {
    const char* text;
    bool matches;
  };
  for (Case c : {Case{"ab@cd.ef", true}, Case{"a@cd.ef", false}, Case{"ab@c.ef", false},
                 Case{"ab@cd.abcdefghij", false}, Case{"ab@cd.ef\n", false}, Case{"x ab@cd.ef", false}}) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(engine::RegexFullMatch(email, c.text), c.matches);
  }
}

TEST(RegexTest, WordClassesFollowUnicodeAndIgnoreCaseWorks) {
  EXPECT_TRUE(engine::RegexFullMatch(R"(\w+)", "Grüße"));
  EXPECT_TRUE(engine::RegexFullMatch("GRÜSSE", "grüsse", Regex::IgnoreCase));
  EXPECT_FALSE(engine::RegexFullMatch("abc", "ABC"));
  EXPECT_TRUE(engine::RegexFullMatch("abc", "ABC", Regex::IgnoreCase));
  EXPECT_TRUE(engine::RegexSearch("^b$", "a\nb\nc", Regex::Multiline));
  EXPECT_FALSE(engine::RegexSearch("^b$", "a\nb\nc"));
}

TEST(RegexTest, BadPatternsAndSubjectsFailCleanly) {
  std::string error;
  EXPECT_FALSE(Regex::Compile("(unclosed", Regex::None, &error).has_value());
  EXPECT_NE(error.find("offset"), std::string::npos) << error;
  EXPECT_FALSE(engine::RegexSearch("[z-a]", "a"));
  // Empty pattern and empty subject.
  EXPECT_TRUE(engine::RegexSearch("", ""));
  EXPECT_TRUE(engine::RegexFullMatch("", std::string_view()));
  EXPECT_FALSE(engine::RegexFullMatch("a", std::string_view()));
  // Invalid UTF-8 in the subject is not valid text, but the valid part still matches.
  EXPECT_TRUE(engine::RegexSearch("abc", "\xff\xfe" "abc"));
  // Catastrophic backtracking stops at the match limit instead of hanging.
  EXPECT_FALSE(engine::RegexSearch("(a+)+$", std::string(40, 'a') + "!"));
}

}  // namespace
