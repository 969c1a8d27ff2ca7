#pragma once
// One call to the account server (or the geolocation service): builds the address and the
// query or form body (always ending with a random "rand"), makes up to three attempts when
// the network fails, and hands the outcome to one callback on the main thread.
//
// A reply that is not a JSON object reaches a result callback as a record of the call's
// reply kind with `success` false, `error` 0 and the reader's message: callers treat it
// like a call that got no answer.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/Routine.h"
#include "sdk/web/HttpVerb.h"
#include "sdk/web/ResultInfo.h"
#include "sdk/web/WebAPI.h"

namespace com::qarn::sdk {

class QarnConfig;

// Text parameters of a call in insertion order; setting a key again replaces its value in
// place. A value may be absent (a form body then leaves the field out).
class WebParams {
 public:
  using Entry = std::pair<std::string, std::optional<std::string>>;

  WebParams() = default;
  WebParams(std::initializer_list<Entry> entries);

  void Set(std::string key, std::optional<std::string> value);
  const std::optional<std::string>* Find(std::string_view key) const;
  std::vector<Entry>::const_iterator begin() const { return entries_.begin(); }
  std::vector<Entry>::const_iterator end() const { return entries_.end(); }
  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  void clear() { entries_.clear(); }

 private:
  std::vector<Entry> entries_;
};

using OnFinishHandler = std::function<void(std::shared_ptr<ResultInfo> result)>;
using OnFinishHandlerByOriginal = std::function<void(bool success, int errorCode, const std::string& content)>;

class WebServer : public std::enable_shared_from_this<WebServer> {
 public:
  static constexpr int TRY_MAX = 3;

  // Creates the call and starts its request routine on the SDK host. Without a host the
  // callback gets the network failure at once (with an error log).
  static std::shared_ptr<WebServer> Call(WebAPI api, HttpVerb verb, std::optional<WebParams> params,
                                         OnFinishHandler handler);
  static std::shared_ptr<WebServer> CallEx(WebAPI api, HttpVerb verb, std::optional<WebParams> params,
                                           OnFinishHandlerByOriginal handler);

  // The path when it is an absolute address, else the configured base address + path.
  static std::string GetUrl(WebAPI api);
  static std::string GetUrl(WebAPI api, const QarnConfig& config);
  // "k=v&" per entry, percent-encoded, then "rand=<GetRandomInt()>".
  static std::string GetParams(const std::optional<WebParams>& params);
  // A non-negative 32-bit random number, from a generator of its own (the game's stream is not drawn).
  static int GetRandomInt();
  // "k = v, " per entry, for diagnostics; credential values are shown as "***".
  static std::string GetString(const std::optional<WebParams>& params);

  // The request routine, run on the SDK host over several frames.
  engine::Routine Load();

  WebAPI api = WebAPI::Init;
  HttpVerb verb = HttpVerb::GET;
  std::optional<WebParams> param;
  OnFinishHandler ret_handler;
  OnFinishHandlerByOriginal org_handler;

 private:
  static std::shared_ptr<WebServer> Make(WebAPI api, HttpVerb verb, std::optional<WebParams> params);
  static std::shared_ptr<WebServer> Start(std::shared_ptr<WebServer> server);
  static engine::Routine Run(std::shared_ptr<WebServer> self);
  void Deliver(bool success, int code, const std::string& content);
  std::shared_ptr<ResultInfo> ReadResult(const std::string& content) const;
  // What the network said when the call got no answer (handed on in the result).
  std::string network_error_;
};

// The text with the values of credential members ("access_token", "token", "password" and
// the like) replaced by "***" at any depth. Text that is not JSON, and JSON nested more than
// 64 levels, is replaced by a note of its size.
std::string HideCredentials(std::string_view jsonText);
// True for the names of parameters and members that carry credentials.
bool IsCredentialName(std::string_view name);

}  // namespace com::qarn::sdk
