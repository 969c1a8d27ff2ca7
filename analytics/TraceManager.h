#pragma once
// The single entry point of analytics: routes each event, by the trace configuration (a
// comma-separated table: header of backend names, then one row per event key with each
// backend's event name), to every backend that names the key. Events wait until the SDK
// has started, a configuration is applied and an open id is set; the open id follows the
// player's log-in and log-out. Events still held when the application quits are kept in the
// preference store and held again, ahead of new ones, after the next start. Main thread only.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "analytics/ITraceInterface.h"
#include "analytics/ITraceManager.h"
#include "analytics/TraceData.h"
#include "sdk/core/HandlerList.h"
#include "sdk/web/ResultInfo.h"

namespace com::qarn::sdk {

class QarnTraceHelper;

class TraceManager : public ITraceManager {
 public:
  // Preference key of the events held at quit.
  static constexpr const char* STORE_KEY = "QarnSDK.Trace.HeldEvents";

  // Created on first use (a part of the engine state: made afresh after a reset); attaches to
  // the SDK at once when it has started, else when it does.
  static TraceManager& Instance();

  TraceManager();
  ~TraceManager() override;
  TraceManager(const TraceManager&) = delete;
  TraceManager& operator=(const TraceManager&) = delete;

  HandlerList<> OnOpenIdChanged;

  const std::string& OpenId() const override { return _open_id; }
  void SetOpenId(const std::string& p_open_id) override;
  void SetQarnResidentParam(const std::string& p_key, const std::string& p_value) override;
  const std::vector<std::string>& Keys() const override { return _keys; }
  void SetConfig(std::string_view p_csv) override;
  void LogEvent(const std::string& p_event_type, const TraceParamsPtr& p_params) override;
  void LogPurchaseEvent(const std::string& p_event_type, float p_amount, const std::optional<std::string>& p_currency,
                        const TraceParamsPtr& p_params) override;

  // Started, configured and an open id set.
  bool IsSendable() const { return __inst_inited && __data_inited && !_open_id.empty(); }
  // The report uploader refreshes its location parameters (when there is one).
  void UpdateLocaltionInfo();
  // The application quits: the events still held are kept for the next start.
  void OnApplicationQuit();

  // Diagnostics.
  std::size_t WaitingCount() const { return __wait_list.size(); }
  const std::vector<std::shared_ptr<ITraceInterface>>& Backends() const { return __inst_list; }
  QarnTraceHelper* QarnTracer() const { return __qarn_tracer.get(); }

 private:
  void OnInit(bool p_bool);
  void OnLoginResult(const std::shared_ptr<ResultInfo>& p_info);
  void OnLogoutResult();
  void CheckSendList();
  // Hands `map` to `backend`, with the log line naming the backend and the table's length.
  static void ApplyTraceInfo(ITraceInterface& backend, std::shared_ptr<const TraceMap> map);
  void InternalLogEvent(const std::string& p_key, float p_amount, const std::optional<std::string>& p_currency,
                        const TraceParamsPtr& p_params);
  bool CheckParameterInvalid(const TraceParamsPtr& p_params);
  void RestoreHeld();
  // The stored login's open id, when the local cache holds a valid login.
  static std::optional<std::string> StoredOpenId();

  std::vector<std::shared_ptr<ITraceInterface>> __inst_list;
  std::shared_ptr<QarnTraceHelper> __qarn_tracer;
  bool __inst_inited = false;
  bool __data_inited = false;
  std::vector<TraceData> __wait_list;
  std::optional<std::string> __temp_cfg;
  std::string _open_id;
  std::vector<std::string> _keys;
  // The configuration text applied last and the table it gave each backend: the boot applies
  // the same text again on every scene load, and the tables are handed over again unparsed.
  std::string _applied_csv;
  std::vector<std::pair<std::shared_ptr<ITraceInterface>, std::shared_ptr<const TraceMap>>> _applied_maps;
  // Subscriptions, removed when this manager goes away (tests make several).
  std::size_t _inited_handler = 0, _login_handler = 0, _logout_handler = 0;
};

}  // namespace com::qarn::sdk
