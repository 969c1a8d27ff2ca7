/*
 * Carries one call to the location service or the account server from its parameters to its
 * handler. Call and CallEx build a WebServer object and start it as a routine on the live SDK
 * host; Run sends the request, repeats it when no usable answer comes, and ends in Deliver.
 * Deliver hands the raw text to a CallEx handler, or turns it into a reply record for a Call
 * handler. Parameters and replies pass through the credential filter here before they are logged.
 */
#include "sdk/web/WebServer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>
#include <random>

#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/net/HttpAwait.h"
#include "engine/net/HttpClient.h"
#include "engine/net/ServiceWatch.h"
#include "engine/core/EngineState.h"
#include "sdk/account/LoginInfo.h"
#include "sdk/core/JsonRecord.h"
#include "sdk/core/QarnSDK.h"

namespace com::qarn::sdk {

namespace {

constexpr const char* kHidden = "***";

// The one list behind the masking of request fields, parameter dumps and JSON replies. Names are
// compared exactly, case included, so a new credential field has to be added here in the spelling
// the server uses.
constexpr std::array<std::string_view, 6> kCredentialNames = {"access_token", "token",       "check_token",
                                                              "password",     "old_password", "auth_code"};

// Returns a reference, either to the static mask or to the caller's own value. GetString passes a
// temporary, so the result has to be used within the same expression.
const std::string& ShownValue(const std::string& key, const std::string& value) {
  static const std::string hidden = kHidden;
  return IsCredentialName(key) ? hidden : value;
}

void HideIn(Json& j) {
  if (j.is_object()) {
    for (auto& [key, value] : j.items()) {
      // A credential is masked whole, even when it is an object or array, while null stays visible
      // as null. {"data":{"token":"x","uid":1}} becomes {"data":{"token":"***","uid":1}}.
      if (IsCredentialName(key) && !value.is_null()) value = kHidden;
      else HideIn(value);
    }
  } else if (j.is_array()) {
    for (auto& value : j) HideIn(value);
  }
}

// "k=v&...&rand=N" (percent-encoded), and the same with credential values hidden for the
// verbose log. An absent value is sent empty in a query; a form leaves its field out.
std::pair<std::string, std::string> EncodeFields(const std::optional<WebParams>& params, bool form) {
  std::string text, shown;
  if (params) {
    for (const auto& [key, value] : *params) {
      if (form && !value) {
        engine::log::Error("QarnSDK.AddField error:" + key + ", the value is absent");
        continue;
      }
      const std::string k = engine::UrlEncode(key) + "=";
      const std::string v = engine::UrlEncode(value.value_or(""));
      text += k + v + "&";
      shown += k + (IsCredentialName(key) ? std::string(kHidden) : v) + "&";
    }
  }
  // Each field ends in "&", so this last one closes the text, and it stands alone when there are
  // no parameters. For a=1 and token=x the pair is "a=1&token=x&rand=N" and
  // "a=1&token=***&rand=N", with the same N in both.
  const std::string rand = "rand=" + std::to_string(WebServer::GetRandomInt());
  return {text + rand, shown + rand};
}

// The reply read as a T; when it does not read, a fresh T that says so (success false,
// error 0, the reader's message), so callers still get the record kind they expect.
template <class T>
std::pair<std::shared_ptr<ResultInfo>, bool> ReadReply(const std::string& content, std::string& message) {
  auto reply = std::make_shared<T>();
  if (FromJsonInto(content, *reply, &message)) return {reply, true};
  // A second object, so nothing a failed read may have left in the first one gets out. Error 0
  // makes ioerror() true here as well; only the empty network_error sets an unreadable reply apart
  // from a call without an answer.
  auto failed = std::make_shared<T>();
  failed->success = false;
  failed->error = ResultInfo::IO_ERROR_CODE;
  failed->message = message;
  return {failed, false};
}

// The two services the calls go to, each watched for outages: one warning when it cannot be
// reached, one info line when it answers again.
struct ServiceWatches {
  engine::ServiceWatch location{"QarnSDK: ", "geolocation service", "going on without a location"};
  engine::ServiceWatch account{"QarnSDK: ", "account server", "calls fail until it answers"};
};

engine::ServiceWatch& WatchOf(WebAPI api) {
  auto& watches = engine::EngineState::Part<ServiceWatches>();
  return api == WebAPI::Location ? watches.location : watches.account;
}

}  // namespace

bool IsCredentialName(std::string_view name) {
  return std::find(kCredentialNames.begin(), kCredentialNames.end(), name) != kCredentialNames.end();
}

std::string HideCredentials(std::string_view jsonText) {
  // Walking and writing are recursive: text nested deeper than this is not shown at all.
  constexpr int kMaxDepth = 64;
  bool tooDeep = false;
  // Once the limit is passed the callback rejects everything that follows, so the tree stays
  // shallow enough for HideIn and dump.
  const Json::parser_callback_t watch = [&](int depth, Json::parse_event_t, Json&) {
    if (depth > kMaxDepth) tooDeep = true;
    return !tooDeep;
  };
  // The final false turns off exceptions: bad text gives a discarded value instead. The depth
  // check comes before the test for that, so that text cut off for its nesting is not reported as
  // something other than JSON.
  Json j = Json::parse(jsonText.begin(), jsonText.end(), watch, false);
  if (tooDeep) return "(" + std::to_string(jsonText.size()) + " bytes nested too deeply to show)";
  // Text that is not JSON cannot be searched for credential members: only its size is shown.
  if (j.is_discarded()) return "(" + std::to_string(jsonText.size()) + " bytes that are not JSON, not shown)";
  HideIn(j);
  // Compact output; bytes that are not valid UTF-8 are replaced, where the default handler would
  // throw.
  return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

WebParams::WebParams(std::initializer_list<Entry> entries) {
  for (const Entry& e : entries) Set(e.first, e.second);
}

// Keys stay unique and keep their first position: setting a to 3 in a=1, b=2 gives a=3, b=2. The
// constructor goes through here too, so the last of several equal keys wins.
void WebParams::Set(std::string key, std::optional<std::string> value) {
  auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.first == key; });
  if (it != entries_.end()) it->second = std::move(value);
  else entries_.emplace_back(std::move(key), std::move(value));
}

// nullptr means the key is missing; a pointer to an empty optional means the key is there with an
// absent value.
const std::optional<std::string>* WebParams::Find(std::string_view key) const {
  auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.first == key; });
  return it == entries_.end() ? nullptr : &it->second;
}

std::shared_ptr<WebServer> WebServer::Make(WebAPI api, HttpVerb verb, std::optional<WebParams> params) {
  auto server = std::make_shared<WebServer>();
  server->api = api;
  server->verb = verb;
  server->param = std::move(params);
  return server;
}

std::shared_ptr<WebServer> WebServer::Call(WebAPI api, HttpVerb verb, std::optional<WebParams> params,
                                           OnFinishHandler handler) {
  auto server = Make(api, verb, std::move(params));
  server->ret_handler = std::move(handler);
  return Start(std::move(server));
}

std::shared_ptr<WebServer> WebServer::CallEx(WebAPI api, HttpVerb verb, std::optional<WebParams> params,
                                             OnFinishHandlerByOriginal handler) {
  auto server = Make(api, verb, std::move(params));
  server->org_handler = std::move(handler);
  return Start(std::move(server));
}

// Without a host in a scene there is nothing to run the routine, so the failure is delivered right
// here, and the handler runs before Call or CallEx returns. Callers must have their own state
// ready by then.
std::shared_ptr<WebServer> WebServer::Start(std::shared_ptr<WebServer> server) {
  QarnSDK* host = QarnSDK::Instance();
  if (!host || !host->GetNode().GetScene()) {
    engine::log::Error("QarnSDK.Web: no SDK host to run the call on.");
    server->network_error_ = "no SDK host";
    server->Deliver(false, ResultInfo::IO_ERROR_CODE, ResultInfo::IO_ERROR_MSG);
    return server;
  }
  host->StartRoutine(server->Load());
  return server;
}

// A path starting with "http" is taken as a full address; anything else is appended to WebUrl,
// which Initialize has ended with a slash. The location address comes from the configuration and
// follows the same rule.
std::string WebServer::GetUrl(WebAPI api, const QarnConfig& config) {
  const std::string path = api == WebAPI::Location ? config.LocationUrl : __InternalInfoAttribute::GetInfo(api);
  if (path.rfind("http", 0) == 0) return path;
  return config.WebUrl + path;
}

std::string WebServer::GetUrl(WebAPI api) {
  QarnSDK* host = QarnSDK::Instance();
  return host ? GetUrl(api, host->GetConfig()) : GetUrl(api, QarnConfig{});
}

std::string WebServer::GetParams(const std::optional<WebParams>& params) { return EncodeFields(params, false).first; }

int WebServer::GetRandomInt() {
  // A generator of its own: how many requests go out before a frame depends on the network, so
  // drawing from the game's stream would make the game's random numbers depend on it too.
  struct Generator {
    std::mutex mutex;
    std::mt19937 engine{std::random_device{}()};
  };
  Generator& g = engine::EngineState::Part<Generator>();
  std::lock_guard lock(g.mutex);
  const double value = std::floor(std::uniform_real_distribution<double>(0.0, 1.0)(g.engine) * 2147483648.0);
  // The product normally lies in 0 to 2147483647, but some library versions can round the draw up
  // to 1.0, giving 2147483648, which does not fit an int; the clamp catches that.
  return static_cast<int>(std::clamp(value, 0.0, 2147483647.0));
}

std::string WebServer::GetString(const std::optional<WebParams>& params) {
  std::string text;
  if (!params) return text;
  for (const auto& [key, value] : *params) text += key + " = " + ShownValue(key, value.value_or("")) + ", ";
  return text;
}

// The shared pointer passed in lives in the coroutine's frame, so the object survives the waits
// even if the caller drops what Call returned.
engine::Routine WebServer::Load() { return Run(shared_from_this()); }

// clang 14 cannot emit the function-sanitizer prologue of coverage-instrumented coroutines.
#if defined(__clang__)
__attribute__((no_sanitize("function")))
#endif
engine::Routine WebServer::Run(std::shared_ptr<WebServer> self) {
  if (!QarnSDK::HasNetwork()) {
    // Puts the failure off to the end of the frame, so the handler does not run inside the call
    // that started the request.
    co_await engine::EndOfFrame{};
    engine::log::Warning("QarnSDK.Web: Invalid network.");
    self->network_error_ = "no network";
    self->Deliver(false, ResultInfo::IO_ERROR_CODE, ResultInfo::IO_ERROR_MSG);
    co_return;
  }

  int attempt = 0;
  bool error = true;
  // Held for the whole run, so timeout, certificate file and address source stay valid across the
  // waits and each try goes to the same address.
  std::shared_ptr<QarnConfig> config = QarnSDK::Instance()->GetConfigShared();
  const std::string url = GetUrl(self->api, *config);
  std::string content;
  int code = 0;

  while (true) {
    ++attempt;
    engine::HttpRequestSpec spec;
    spec.timeoutSeconds = config->Timeout;
    spec.caFile = config->CaFile;
    const bool post = self->verb == HttpVerb::POST;
    // Encoded anew for each try, so a repeated request carries a fresh rand value. POST sends the
    // fields as its body, the other verbs as the query.
    auto [fields, shown] = EncodeFields(self->param, post);
    if (post) {
      spec.method = engine::HttpMethod::Post;
      spec.url = url;
      spec.body = fields;
      if (config->VerboseLog) engine::log::Info("QarnSDK.Nerwork Post:" + url + "?" + shown);
    } else {
      const bool del = self->verb == HttpVerb::DELETE;
      spec.method = del ? engine::HttpMethod::Delete : engine::HttpMethod::Get;
      spec.url = url + "?" + fields;
      if (config->VerboseLog) {
        engine::log::Info(std::string(del ? "QarnSDK.Nerwork Delete:" : "QarnSDK.Nerwork Get:") + url + "?" + shown);
      }
    }

    engine::HttpRequestPtr request = engine::HttpClient::Instance().Send(std::move(spec));
    engine::WaitForRequest done(request);
    co_await done;

    const engine::HttpResult& reply = request->Result();
    engine::ServiceWatch& watch = WatchOf(self->api);
    // An HTTP error status still proves that the service can be reached, so it ends an outage too.
    if (!reply.transportError) watch.Answered(url);
    // Tested before httpError, so an error status with an empty body is also repeated and ends as
    // code 0, not as its status. An error status with a body is final at the first try.
    if (reply.transportError || reply.body.empty()) {
      // Each try is an info line; a service out of reach is one warning per outage (below).
      const std::string why = !reply.error.empty() ? reply.error : "empty reply (HTTP " + std::to_string(reply.status) + ")";
      engine::log::Info("QarnSDK.Network Error:" + std::to_string(attempt) + ", " + why);
      request.reset();
      if (attempt < TRY_MAX) continue;
      if (reply.transportError) watch.Failed(url, reply.peerNotTrusted);
      else engine::log::Warning("QarnSDK.Web: " + engine::UrlForDisplay(url) + " answered " + std::to_string(TRY_MAX) + " times with an empty reply");
      self->network_error_ = why;
      content = ResultInfo::IO_ERROR_MSG;
      code = ResultInfo::IO_ERROR_CODE;
    } else if (reply.httpError) {
      engine::log::Warning("QarnSDK.Http Error:" + reply.error);
      content = reply.error;
      code = static_cast<int>(reply.status);
    } else {
      error = false;
      content = reply.body;
      // Also the value of IO_ERROR_CODE; the success flag passed to Deliver tells the two apart.
      code = 0;
      if (config->VerboseLog) engine::log::Info("QarnSDK.Nerwork Finish:" + HideCredentials(content));
    }
    break;
  }
  self->Deliver(!error, code, content);
}

std::shared_ptr<ResultInfo> WebServer::ReadResult(const std::string& content) const {
  std::string message;
  // The reply kind follows the API: Init gives an InitializeInfo, Login with code 1 a LoginInfo,
  // Logout with code 0 a plain ResultInfo.
  auto [result, read] = api == WebAPI::Init                         ? ReadReply<InitializeInfo>(content, message)
                        : __InternalInfoAttribute::GetCode(api) >= 1 ? ReadReply<LoginInfo>(content, message)
                                                                     : ReadReply<ResultInfo>(content, message);
  if (!read) {
    engine::log::Warning("QarnSDK.Json failed when web result:" + __InternalInfoAttribute::GetName(api) + "，" +
                         message);
  } else if (api == WebAPI::Init) {
    // For Init, a reply that reads counts as success whatever its own success member says; the
    // host's retry logic goes by this flag.
    result->success = true;
  }
  return result;
}

void WebServer::Deliver(bool success, int code, const std::string& content) {
  // The handlers are moved out and cleared before one is run, so a second Deliver calls nobody and
  // their captures go when this call ends. The raw handler takes precedence if both are set.
  OnFinishHandlerByOriginal org = std::move(org_handler);
  OnFinishHandler ret = std::move(ret_handler);
  org_handler = nullptr;
  ret_handler = nullptr;
  param.reset();
  if (org) {
    org(success, code, content);
  } else if (ret) {
    std::shared_ptr<ResultInfo> result;
    if (success) {
      result = ReadResult(content);
    } else {
      // A failure is a plain ResultInfo for each API, so a caller expecting a login or init record
      // must check its cast. A final HTTP 401 arrives as error 401, the value of TOKEN_EXPRIED,
      // with the client's error text as message.
      result = std::make_shared<ResultInfo>();
      result->success = false;
      result->error = code;
      result->message = content;
      if (code == ResultInfo::IO_ERROR_CODE) result->network_error = network_error_;
    }
    if (QarnSDK::IsVerboseLog()) engine::log::Info("QarnSDK.Web result:" + result->ToString());
    ret(result);
  }
}

}  // namespace com::qarn::sdk
