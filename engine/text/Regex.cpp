// Compiles patterns with PCRE2 and runs subjects against the result. Compile puts the compiled
// code and a match context holding the limits into one shared holder, so copies of a Regex share
// it. Search and FullMatch both go through Match, and the one-shot functions compile again on each
// call. The code unit width has to be set before pcre2.h is included, because it selects the 8-bit
// functions.
#define PCRE2_CODE_UNIT_WIDTH 8
#include "engine/text/Regex.h"

#include <pcre2.h>

#include <cstdint>

namespace engine {

namespace {
constexpr std::uint32_t kMatchLimit = 1'000'000;
constexpr std::uint32_t kDepthLimit = 10'000;

// PCRE2 before 10.43 refuses a null pointer even with length 0; an empty view may carry one.
PCRE2_SPTR Units(std::string_view text) {
  return reinterpret_cast<PCRE2_SPTR>(text.empty() ? "" : text.data());
}
}  // namespace

struct Regex::Code {
  pcre2_code* code = nullptr;
  pcre2_match_context* context = nullptr;
  // The context may be null when its creation failed; PCRE2's free functions accept null.
  ~Code() {
    pcre2_match_context_free(context);
    pcre2_code_free(code);
  }
};

std::optional<Regex> Regex::Compile(std::string_view pattern, unsigned options, std::string* error) {
  // With MATCH_INVALID_UTF, ill-formed bytes in a subject match nothing instead of making the
  // whole call fail.
  std::uint32_t flags = PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF;
  if (options & IgnoreCase) flags |= PCRE2_CASELESS;
  if (options & Extended) flags |= PCRE2_EXTENDED;
  if (options & Multiline) flags |= PCRE2_MULTILINE;
  int code = 0;
  PCRE2_SIZE offset = 0;
  pcre2_code* compiled = pcre2_compile(Units(pattern), pattern.size(), flags,
                                       &code, &offset, nullptr);
  if (!compiled) {
    if (error) {
      PCRE2_UCHAR message[256];
      pcre2_get_error_message(code, message, sizeof message);
      *error = std::string(reinterpret_cast<const char*>(message)) + " at offset " + std::to_string(offset);
    }
    return std::nullopt;
  }
  // From here the holder owns the compiled code, so later exits need no explicit free.
  auto holder = std::make_shared<Code>();
  holder->code = compiled;
  holder->context = pcre2_match_context_create(nullptr);
  if (holder->context) {
    pcre2_set_match_limit(holder->context, kMatchLimit);
    pcre2_set_depth_limit(holder->context, kDepthLimit);
  }
  return Regex(std::move(holder), std::string(pattern));
}

bool Regex::Match(std::string_view subject, bool whole) const {
  if (!code_) return false;
  pcre2_match_data* data = pcre2_match_data_create_from_pattern(code_->code, nullptr);
  if (!data) return false;
  const int rc = pcre2_match(code_->code, Units(subject), subject.size(), 0,
                             whole ? (PCRE2_ANCHORED | PCRE2_ENDANCHORED) : 0, data, code_->context);
  pcre2_match_data_free(data);
  // Negative codes cover both no match and errors such as a limit being hit, so callers see false
  // for either.
  return rc >= 0;
}

bool Regex::Search(std::string_view subject) const { return Match(subject, false); }
bool Regex::FullMatch(std::string_view subject) const { return Match(subject, true); }

bool RegexSearch(std::string_view pattern, std::string_view subject, unsigned options) {
  auto re = Regex::Compile(pattern, options);
  return re && re->Search(subject);
}

bool RegexFullMatch(std::string_view pattern, std::string_view subject, unsigned options) {
  auto re = Regex::Compile(pattern, options);
  return re && re->FullMatch(subject);
}

}  // namespace engine
