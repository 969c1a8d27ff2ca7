#pragma once
// The SDK's host: a component on a scene object that survives scene loads. The first
// host created becomes `Instance`; it owns the configuration asset, runs the start-up
// (client information, partner adapters, the geolocation call, then the account server's
// init call with its retries), forwards pause and quit to the adapters, receives the Java
// side's event messages and runs the SDK's multi-frame work (web calls) as its routines.
// The start-up state is class-wide: the host behaves as a singleton.
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/App.h"
#include "engine/core/Component.h"
#include "engine/core/Scene.h"
#include "sdk/core/HandlerList.h"
#include "sdk/core/HoldOnInitAttribute.h"
#include "sdk/core/QarnConfig.h"
#include "sdk/core/QarnEvent.h"

namespace com::qarn::sdk {

class UserManager;
class ITraceManager;
class ResultInfo;
class InitializeInfo;

class QarnSDK : public engine::Component {
 public:
  static constexpr const char* TAG = "QarnSDK";
  static constexpr const char* EVENT_BEGIN = "event_begin";
  static constexpr const char* EVENT_FINISH = "event_finish";
  // The Java side's messages arrive at this object and method name.
  static constexpr const char* HANDLER_METHOD = "OnQarnEventHandler";

  QarnSDK() = default;
  // `autoInit`: start the SDK when the host is created (the scene object's setting).
  explicit QarnSDK(bool autoInit) : _auto_init(autoInit) {}

  const char* TypeName() const override { return "QarnSDK"; }

  // The live host, or nullptr.
  static QarnSDK* Instance();
  // The game's boot: creates the scene object "QarnSDK" with the host in `scene` unless a host
  // is live already (it survives scene loads, so it is made once). The new host starts the SDK
  // unless it was started before in this process. Returns the live host.
  static QarnSDK& CreateHost(engine::Scene& scene);
  // Reports still to go out now: the uploader has one in flight, or events waiting while the
  // log server is not known to be down, or a web request (a partner's post among them) has not
  // finished.
  static bool ReportsPending();
  // Before a program ends: steps `app` while reports are pending, waiting between frames for
  // their sockets (no spin), for at most `limit` of real time. What is left is kept by the quit
  // hooks.
  static void FinishReports(engine::App& app, std::chrono::milliseconds limit);
  // The account manager, created on first use (also before any host exists).
  static UserManager& User();
  // The trace manager (created on first use).
  static ITraceManager& Tracer();

  // The configuration: the one set on the host, else the one the SDK was started with in
  // this process (a host made after the first one went away carries on with it), else the
  // asset "QarnSDK-Config" loaded once (a default configuration, with an error log, when the
  // asset cannot be read).
  QarnConfig& GetConfig();
  std::shared_ptr<QarnConfig> GetConfigShared();
  void SetConfig(std::shared_ptr<QarnConfig> config) { _config = std::move(config); }

  // Start the SDK when the host is created (a scene object's setting; off by default).
  void SetAutoInit(bool autoInit) { _auto_init = autoInit; }
  bool AutoInit() const { return _auto_init; }

  // Starts the SDK; a second call logs "QarnSDK.Init error: Already initialized." and does
  // nothing. An empty `weburl` keeps the configured account server address.
  void Initialize(const std::string& weburl = "");
  // One more try of the init call (the retry cycle after a failed one).
  void ReloadInit();
  // One message from the Java side.
  void OnQarnEventHandler(const std::string& param);

  static bool IsInited();
  static bool IsInitSucc();
  // Raised once when start-up finishes (always with true).
  static HandlerList<bool>& OnInited();
  // The host's verbose-log setting; false without a host.
  static bool IsVerboseLog();
  // The device reports some network reachability.
  static bool HasNetwork();

  // The adapters made at start-up, or nullptr before.
  static const std::vector<std::shared_ptr<HoldOnInitAttribute>>* GetHoldList();
  // The adapters implementing T, in hold-list order; none before start-up.
  template <class T>
  static std::optional<std::vector<std::shared_ptr<T>>> GetInterfaceInstance() {
    const auto* list = GetHoldList();
    if (!list) return std::nullopt;
    std::vector<std::shared_ptr<T>> out;
    for (const auto& item : *list) {
      if (auto typed = std::dynamic_pointer_cast<T>(item)) out.push_back(std::move(typed));
    }
    return out;
  }

  // Diagnostics.
  int ReloadSecond() const { return _reload_second; }
  const std::vector<std::string>& Params() const { return _events.Params(); }

  void Awake() override;
  void OnDestroy() override;
  void OnApplicationPause(bool paused) override;
  void OnApplicationQuit() override;

 private:
  void OnLocationHandler(bool success, int errorCode, const std::string& content);
  void OnInitialized(const std::shared_ptr<ResultInfo>& info);
  void OnReloadInitDone(const std::shared_ptr<ResultInfo>& info);
  void SetInitInfo(const std::shared_ptr<ResultInfo>& info);
  void CallbackOnInit(bool ok);
  // The location in the configuration changed: the report uploader takes it.
  void LocationKnown();
  void BuildHoldList();
  engine::Routine ReloadAfter(int seconds);

  bool _is_instance = false;
  bool _auto_init = false;
  std::shared_ptr<QarnConfig> _config;
  QarnEventCollector _events;
  int _reload_second = 1;
};

}  // namespace com::qarn::sdk
