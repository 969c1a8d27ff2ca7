/*
 * Assembles the Java side's messages into events and interprets the Google sign-in one. Feed
 * returns a parameter list once a sequence ends; that list then goes to ReadGoogleLogin, while
 * IsSecretEventParam tells a logger which entry to mask. The last two work on the list alone and
 * keep no state.
 */
#include "sdk/core/QarnEvent.h"

#include <algorithm>
#include <cctype>

#include "sdk/core/Define.h"

namespace com::qarn::sdk {
namespace {

constexpr const char* kBegin = "event_begin";
constexpr const char* kFinish = "event_finish";

std::string Lower(std::string text) {
  // The lambda takes unsigned char because std::tolower is undefined for negative values, which
  // plain char can give for non-ASCII bytes.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

}  // namespace

std::optional<std::vector<std::string>> QarnEventCollector::Feed(const std::string& message) {
  if (message == kBegin) {
    _params.clear();
    return std::nullopt;
  }
  if (message != kFinish) {
    _params.push_back(message);
    return std::nullopt;
  }
  std::vector<std::string> done = std::move(_params);
  // A moved-from vector has unspecified contents, so it is emptied explicitly before the next
  // event.
  _params.clear();
  return done;
}

std::optional<GoogleLoginEvent> ReadGoogleLogin(const std::vector<std::string>& params, std::string* why) {
  const auto fail = [why](const char* reason) -> std::optional<GoogleLoginEvent> {
    if (why) *why = reason;
    return std::nullopt;
  };
  if (params.empty()) return fail("no parameters");
  if (params[0] != Define::EVENT_GOOGLE_LOGIN) return fail("not a Google Login event");
  if (params.size() < 2) return fail("no success flag");
  const std::string flag = Lower(params[1]);
  if (flag != "true" && flag != "false") return fail("success flag is neither True nor False");
  GoogleLoginEvent event;
  event.success = flag == "true";
  // Success needs name, flag, uid, token and e-mail; a failure has no e-mail, so four are enough.
  // Extra parameters are ignored.
  const std::size_t needed = event.success ? 5 : 4;
  if (params.size() < needed) return fail("parameters missing");
  event.uid = params[2];
  event.token = params[3];
  if (event.success) event.email = params[4];
  return event;
}

// Leans towards hiding: a flag such as "maybe", which ReadGoogleLogin rejects, still masks index
// 3. With "False" that entry is an error message and may be shown.
bool IsSecretEventParam(const std::vector<std::string>& params, std::size_t index) {
  if (index != 3 || params.empty() || params[0] != Define::EVENT_GOOGLE_LOGIN) return false;
  // The fourth parameter is the id token unless the answer says plainly it failed.
  return params.size() < 2 || Lower(params[1]) != "false";
}

}  // namespace com::qarn::sdk
