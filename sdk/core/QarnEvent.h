#pragma once
// The Java side's event messages to the SDK host: "event_begin", one message per
// parameter, "event_finish". QarnEventCollector gathers a sequence; ReadGoogleLogin reads
// the one event the SDK acts on. Both take outside text: nothing in it can make them fail
// other than by answering "not an event".
#include <optional>
#include <string>
#include <vector>

namespace com::qarn::sdk {

class QarnEventCollector {
 public:
  // Takes one message. At "event_finish" gives the parameters gathered since the last
  // "event_begin" (or since the last finished event, when no "event_begin" came) and
  // starts over; otherwise none.
  std::optional<std::vector<std::string>> Feed(const std::string& message);
  const std::vector<std::string>& Params() const { return _params; }
  void Clear() { _params.clear(); }

 private:
  std::vector<std::string> _params;
};

struct GoogleLoginEvent {
  bool success = false;
  std::string uid;    // on failure: the error code as decimal text
  std::string token;  // on failure: the error message
  std::string email;  // empty on failure
};

// The Google sign-in answer in `params` ("Google Login", "True"/"False" in any letter
// case, uid, token[, e-mail]); none when the first parameter is another event, the flag is
// neither, or parameters are missing (`why` then says which).
[[nodiscard]] std::optional<GoogleLoginEvent> ReadGoogleLogin(const std::vector<std::string>& params, std::string* why = nullptr);

// Whether parameter `index` of the event in `params` is a credential that is never logged.
bool IsSecretEventParam(const std::vector<std::string>& params, std::size_t index);

}  // namespace com::qarn::sdk
