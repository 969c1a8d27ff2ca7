/*
 * Brings the SDK up in a chain of asynchronous steps and hands engine and Java-side events to the
 * parts that deal with them. Awake claims the single host slot; Initialize builds the adapters and
 * asks for the location, whose answer leads either straight to the finish or through the account
 * server's init call. Results land in class-wide state and a shared configuration, so they outlive
 * the host. The slot must be filled before Initialize runs, because web calls run as routines of
 * the live host, and the adapters must exist before the first answer arrives.
 */
#include "sdk/core/QarnSDK.h"

#include <algorithm>
#include <exception>

#include "analytics/QarnTraceHelper.h"
#include "analytics/TraceManager.h"
#include "engine/core/EngineState.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/Ref.h"
#include "engine/device/Device.h"
#include "engine/device/JavaBridge.h"
#include "engine/net/HttpClient.h"
#include "sdk/account/UserManager.h"
#include "sdk/core/ClientHelper.h"
#include "sdk/core/Define.h"
#include "sdk/core/JsonRecord.h"
#include "sdk/web/ResultInfo.h"
#include "sdk/web/WebServer.h"

namespace com::qarn::sdk {

namespace {

// Split point for a long event parameter in the verbose log: a text of 1000 bytes gives a [0] line
// with 900 and a [1] line with 100.
constexpr std::size_t kParamLineMax = 900;

// The class-wide state: a part of the engine state.
struct ClassState {
  engine::Ref<QarnSDK> instance;
  HandlerList<bool> onInited;
  UserManager user;
  // Start-up has run to its end, which also holds when the init call failed or was not needed;
  // initSucc turns true only when an init reply was taken in.
  bool inited = false;
  bool initSucc = false;
  // The configuration start-up fills in (client information, location, regions); a later
  // host of the process without one of its own works with it too.
  std::shared_ptr<QarnConfig> config;
  // No value until start-up builds the adapters, which GetHoldList reports as nullptr; a build
  // that made none leaves an empty vector instead.
  std::optional<std::vector<std::shared_ptr<HoldOnInitAttribute>>> holdList;
};

ClassState& State() { return engine::EngineState::Part<ClassState>(); }
engine::Ref<QarnSDK>& InstanceRef() { return State().instance; }

}  // namespace

HandlerList<bool>& QarnSDK::OnInited() { return State().onInited; }

UserManager& QarnSDK::User() { return State().user; }

QarnSDK* QarnSDK::Instance() { return InstanceRef().Get(); }

QarnSDK& QarnSDK::CreateHost(engine::Scene& scene) {
  if (QarnSDK* live = Instance()) return *live;
  return scene.CreateNode(TAG).AddComponent<QarnSDK>(!IsInited());
}

bool QarnSDK::ReportsPending() {
  if (!Instance()) return false;
  const QarnTraceHelper* qarn = TraceManager::Instance().QarnTracer();
  if (qarn && qarn->HasReportsToSend()) return true;
  return engine::HttpClient::Instance().InFlight() > 0;
}

void QarnSDK::FinishReports(engine::App& app, std::chrono::milliseconds limit) {
  using Clock = std::chrono::steady_clock;
  const auto end = Clock::now() + limit;
  engine::HttpClient& http = engine::HttpClient::Instance();
  while (ReportsPending()) {
    // The cast cuts to whole milliseconds, so less than one left ends the loop. With a limit of
    // 250 ms and no socket activity the waits are at most about 100, 100 and 50 ms, and each is
    // followed by one frame that counts as 1/60 s however long the wait was.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
    if (left.count() <= 0) break;
    // Sleeps until a reply moves (or a timer of curl's is due); with nothing in flight the
    // frame below starts the next request.
    http.WaitForActivity(std::min(left, std::chrono::milliseconds(100)));
    app.Step(1.f / 60.f);
  }
}

ITraceManager& QarnSDK::Tracer() { return TraceManager::Instance(); }

bool QarnSDK::IsInited() { return State().inited; }
bool QarnSDK::IsInitSucc() { return State().initSucc; }

// The pointer leads into the class-wide state, and BuildHoldList replaces the contents behind it,
// so fetch it anew rather than keep it.
const std::vector<std::shared_ptr<HoldOnInitAttribute>>* QarnSDK::GetHoldList() {
  return State().holdList ? &*State().holdList : nullptr;
}

// The first host to get here takes the slot. A later one returns at once with _is_instance still
// false, which keeps it from registering a receiver, starting the SDK or forwarding pause and quit
// a second time.
void QarnSDK::Awake() {
  if (Instance()) return;
  InstanceRef() = engine::Ref<QarnSDK>(this);
  _is_instance = true;
  _events.Clear();
  _reload_second = 1;
  GetNode().SetKeepOnLoad(true);
  GetNode().SetName(TAG);
  engine::Ref<QarnSDK> self(this);
  engine::JavaBridge::RegisterReceiver(TAG, HANDLER_METHOD, [self](const std::string& message) {
    if (QarnSDK* host = self.Get()) host->OnQarnEventHandler(message);
  });
  // Comes last because Initialize starts a web call, and WebServer::Start refuses to run one while
  // Instance() is null.
  if (_auto_init) Initialize("");
}

// Only the host that holds the slot gives it up, so destroying a surplus host leaves the live
// one's receiver in place. The start-up flags, adapters and configuration stay, which is why
// CreateHost does not start the SDK again after a finished start-up.
void QarnSDK::OnDestroy() {
  if (_is_instance && Instance() == this) {
    InstanceRef().Reset();
    engine::JavaBridge::UnregisterReceiver(TAG);
  }
}

std::shared_ptr<QarnConfig> QarnSDK::GetConfigShared() {
  // Called for its effect: it makes sure _config is set. Web calls hold the returned pointer
  // across their waits, so the settings stay alive even if the host goes away meanwhile.
  GetConfig();
  return _config;
}

QarnConfig& QarnSDK::GetConfig() {
  // The result is kept in _config, so the lookup runs once per host and a configuration given
  // through SetConfig wins over the other sources.
  if (!_config) _config = State().config;
  if (!_config) {
    _config = QarnConfig::Load(Define::CONFIG_ASSET_NAME);
    if (!_config) _config = std::make_shared<QarnConfig>();
  }
  return *_config;
}

bool QarnSDK::IsVerboseLog() {
  QarnSDK* host = Instance();
  return host && host->GetConfig().VerboseLog;
}

bool QarnSDK::HasNetwork() { return engine::Device::HasNetwork(); }

// ---- start-up --------------------------------------------------------------------------

void QarnSDK::Initialize(const std::string& weburl) {
  if (IsInited()) {
    engine::log::Error("QarnSDK.Init error: Already initialized.");
    return;
  }
  QarnConfig& config = GetConfig();
  // Shares the object instead of copying it, so the client information, location and regions
  // filled in later show up here too. GetConfig above has already made _config non-null.
  State().config = _config;
  // Each call is its own statement: the order (id, language, region) is the device's.
  std::string deviceId = ClientHelper::GetDeviceId();
  std::string language = ClientHelper::GetLanguage();
  std::string region = ClientHelper::GetRegionCode();
  config.SetClientInfo(std::move(deviceId), std::move(language), std::move(region));
  if (!weburl.empty()) config.WebUrl = weburl;
  // GetUrl joins address and path without a separator, so the address has to end in a slash for
  // "api/initpros" to become a path of its own.
  if (config.WebUrl.empty() || config.WebUrl.back() != '/') config.WebUrl += "/";
  // Must precede the location call: its answer reaches the uploader through this list, and
  // CallbackOnInit takes the login adapters from it.
  BuildHoldList();
  State().initSucc = false;
  // Set before the call, since a call that cannot be started delivers its failure before CallEx
  // returns, and the handler switches the flag off again.
  User().SwitchBusy(true, BusyReason::Location);
  engine::Ref<QarnSDK> self(this);
  WebServer::CallEx(WebAPI::Location, HttpVerb::GET, std::nullopt,
                    [self](bool success, int errorCode, const std::string& content) {
                      if (QarnSDK* host = self.Get()) host->OnLocationHandler(success, errorCode, content);
                    });
}

// A class that throws is logged and one that returns null is passed over, so one failing adapter
// does not cost the others. The list is stored only once complete, so an adapter asking for it
// during creation does not see a half-built one.
void QarnSDK::BuildHoldList() {
  std::vector<std::shared_ptr<HoldOnInitAttribute>> list;
  for (const HoldOnInitClass& cls : HoldOnInitClasses()) {
    try {
      if (auto object = cls.create(*this)) list.push_back(std::move(object));
    } catch (const std::exception& e) {
      engine::log::Warning("QarnSDK.GetCustomAttributes Exception:" + cls.name + "， " + e.what());
    } catch (...) {
      engine::log::Warning("QarnSDK.GetCustomAttributes Exception:" + cls.name + "， unknown error");
    }
  }
  State().holdList = std::move(list);
}

// A missing location does not stop start-up. A failed call leaves the configured location as it
// was, while an answer that cannot be read clears it. UseGUI then decides: with it the init call
// follows, without it start-up ends here with an empty region list and initSucc still false.
void QarnSDK::OnLocationHandler(bool success, int, const std::string& content) {
  User().SwitchBusy(false, BusyReason::Location);
  QarnConfig& config = GetConfig();
  if (success) {
    LocationInfo location;
    std::string error;
    if (FromJsonInto(content, location, &error)) {
      config.SetLocaltion(std::move(location));
      LocationKnown();
    } else {
      engine::log::Warning("QarnSDK.Json failed when localtion result:" + error);
      config.SetLocaltion(std::nullopt);
    }
  }
  if (config.UseGUI) {
    User().SwitchBusy(true, BusyReason::Initialize);
    engine::Ref<QarnSDK> self(this);
    WebServer::Call(WebAPI::Init, HttpVerb::GET, std::nullopt, [self](std::shared_ptr<ResultInfo> info) {
      if (QarnSDK* host = self.Get()) host->OnInitialized(info);
    });
    return;
  }
  State().inited = true;
  config.RegionInfos = std::vector<RegionInfo>{};
  CallbackOnInit(true);
}

void QarnSDK::OnInitialized(const std::shared_ptr<ResultInfo>& info) {
  User().SwitchBusy(false, BusyReason::Initialize);
  // Set on success and failure alike, before the callbacks, so listeners find IsInited() true.
  // After a failure the first retry starts at once; when a retry succeeds later, the listeners are
  // not raised again and only IsInitSucc() changes to tell of it.
  State().inited = true;
  if (info && info->success) {
    SetInitInfo(info);
  } else {
    GetConfig().RegionInfos = std::vector<RegionInfo>{};
    ReloadInit();
  }
  CallbackOnInit(true);
}

void QarnSDK::ReloadInit() {
  engine::log::Info(std::string(TAG) + ".ReloadInit: second = " + std::to_string(_reload_second));
  engine::Ref<QarnSDK> self(this);
  WebServer::Call(WebAPI::Init, HttpVerb::GET, std::nullopt, [self](std::shared_ptr<ResultInfo> info) {
    if (QarnSDK* host = self.Get()) host->OnReloadInitDone(info);
  });
}

void QarnSDK::OnReloadInitDone(const std::shared_ptr<ResultInfo>& info) {
  if (info && info->success) {
    SetInitInfo(info);
    return;
  }
  // Doubled before use: from 1, the waits between retries are 2, 4, 8 seconds and so on until a
  // reply succeeds.
  _reload_second *= 2;
  StartRoutine(ReloadAfter(_reload_second), "ReloadInit");
}

// clang 14 cannot emit the function-sanitizer prologue of coverage-instrumented coroutines.
#if defined(__clang__)
__attribute__((no_sanitize("function")))
#endif
engine::Routine QarnSDK::ReloadAfter(int seconds) {
  co_await engine::WaitForSeconds{static_cast<float>(seconds)};
  ReloadInit();
}

void QarnSDK::SetInitInfo(const std::shared_ptr<ResultInfo>& result) {
  // A failed call delivers a plain ResultInfo, for which the cast yields null; that counts as no
  // success and leaves the regions untouched.
  auto info = std::dynamic_pointer_cast<InitializeInfo>(result);
  State().initSucc = info && info->success;
  if (!State().initSucc) return;
  QarnConfig& config = GetConfig();
  if (info->data) {
    std::vector<RegionInfo> regions = info->data->country_list.value_or(std::vector<RegionInfo>{});
    // Stable, so regions with equal names keep the server's order and the search below takes the
    // one the server listed first.
    std::stable_sort(regions.begin(), regions.end(),
                     [](const RegionInfo& a, const RegionInfo& b) { return a.name < b.name; });
    config.RegionInfos = std::move(regions);
  }
  // The location names its country, and the region list supplies the code: country "Japan" and a
  // region named "Japan" with iso2 "JP" set both codes to "JP". The names must match exactly;
  // without a match the earlier codes stay.
  if (auto& location = config.location()) {
    if (config.RegionInfos) {
      for (const RegionInfo& region : *config.RegionInfos) {
        if (region.name != location->country) continue;
        location->country_code = region.iso2;
        config.SetRegionCode(region.iso2);
        LocationKnown();
        break;
      }
    }
  }
}

void QarnSDK::LocationKnown() {
  // The uploader is among the adapters from the start; the trace manager attaches to it only
  // when start-up has finished, after the geolocation answer, so it is reached here directly.
  for (const auto& uploader : GetInterfaceInstance<QarnTraceHelper>().value_or(std::vector<std::shared_ptr<QarnTraceHelper>>{}))
    uploader->UpdateLocaltionInfo();
}

void QarnSDK::CallbackOnInit(bool ok) {
  if (IsVerboseLog()) {
    engine::log::Info(std::string(TAG) + ".OnInit: succ = " + (IsInitSucc() ? "True" : "False") +
                      ", cfg = " + GetConfig().ToString());
  }
  // The user manager gets the login adapters before the listeners run, so a listener can turn to
  // it straight away.
  User().OnInited(GetInterfaceInstance<ILoginInterface>().value_or(std::vector<std::shared_ptr<ILoginInterface>>{}));
  OnInited().Raise(ok);
}

// ---- the Java side's messages ------------------------------------------------------------

void QarnSDK::OnQarnEventHandler(const std::string& param) {
  // Feed gives nothing until a message completes an event, so most of the work below runs once per
  // event and not per message. The first parameter is the event's name, hence the check for an
  // empty list before it is read.
  std::optional<std::vector<std::string>> params = _events.Feed(param);
  if (!params) return;
  if (IsVerboseLog()) {
    engine::log::Info(std::string(TAG) + ".OnQarnEventHandler Params: count = " + std::to_string(params->size()));
    for (std::size_t i = 0; i < params->size(); ++i) {
      const std::string index = std::to_string(i);
      const std::string& text = (*params)[i];
      if (IsSecretEventParam(*params, i)) {
        engine::log::Info(std::string(TAG) + ".Params" + index + " = ***");
      } else if (text.size() > kParamLineMax) {
        engine::log::Info(std::string(TAG) + ".Params" + index + "[0] = " + text.substr(0, kParamLineMax));
        engine::log::Info(std::string(TAG) + ".Params" + index + "[1] = " + text.substr(kParamLineMax));
      } else {
        engine::log::Info(std::string(TAG) + ".Params" + index + " = " + text);
      }
    }
  }
  if (params->empty()) {
    engine::log::Warning(std::string(TAG) + ".OnQarnEventHandler: an event without parameters, ignored.");
    return;
  }
  if ((*params)[0] != Define::EVENT_GOOGLE_LOGIN) {
    engine::log::Info(std::string(TAG) + ".OnQarnEventHandler: not an event the SDK handles, ignored.");
    return;
  }
  std::string why;
  const std::optional<GoogleLoginEvent> login = ReadGoogleLogin(*params, &why);
  if (!login) {
    engine::log::Warning(std::string(TAG) + ".OnQarnEventHandler: a broken Google Login event (" + why +
                         "), ignored.");
    return;
  }
  User().OnInternalLoginResult(AccountType::Google, login->success, login->uid, login->token, login->email,
                               std::nullopt);
}

// ---- engine notifications ---------------------------------------------------------------

void QarnSDK::OnApplicationPause(bool paused) {
  if (!_is_instance) return;
  // Before start-up there is no adapter list, and nothing is forwarded.
  if (auto adapters = GetInterfaceInstance<IAppliationPauseInterface>()) {
    for (const auto& adapter : *adapters) adapter->OnApplicationPause(paused);
  }
}

void QarnSDK::OnApplicationQuit() {
  if (!_is_instance) return;
  if (auto adapters = GetInterfaceInstance<IAppliationQuitInterface>()) {
    for (const auto& adapter : *adapters) adapter->OnApplicationQuit();
  }
  // Events still held back (start-up unfinished, no open id) are kept with the uploader's.
  TraceManager::Instance().OnApplicationQuit();
}

}  // namespace com::qarn::sdk
