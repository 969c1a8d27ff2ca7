#pragma once
// Regular expressions on PCRE2 (Perl syntax: look-ahead, free-spacing mode with comments).
// Patterns and subjects are UTF-8; \w, \d and \s follow Unicode properties. Matching is
// bounded by match and depth limits, so a hostile pattern fails instead of hanging.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

class Regex {
 public:
  enum Option : unsigned {
    None = 0,
    IgnoreCase = 1u << 0,
    // Free spacing: white space in the pattern is ignored and "#" starts a comment.
    Extended = 1u << 1,
    Multiline = 1u << 2,
  };

  // The compiled pattern, or none with `error` set to the compiler's message and offset.
  static std::optional<Regex> Compile(std::string_view pattern, unsigned options = None,
                                      std::string* error = nullptr);

  // True when the pattern matches somewhere in `subject`.
  bool Search(std::string_view subject) const;
  // True when the pattern matches the whole of `subject`.
  bool FullMatch(std::string_view subject) const;

  const std::string& Pattern() const { return pattern_; }

 private:
  struct Code;
  Regex(std::shared_ptr<const Code> code, std::string pattern)
      : code_(std::move(code)), pattern_(std::move(pattern)) {}
  bool Match(std::string_view subject, bool whole) const;

  std::shared_ptr<const Code> code_;
  std::string pattern_;
};

// One-shot forms; an invalid pattern never matches.
bool RegexSearch(std::string_view pattern, std::string_view subject, unsigned options = Regex::None);
bool RegexFullMatch(std::string_view pattern, std::string_view subject, unsigned options = Regex::None);

}  // namespace engine
