#pragma once
// The Facebook adapter (engine::FacebookClient), in two roles: an analytics backend that
// reports game events as app events and purchases as purchases, plus app activation at
// start and on every resume; and the login adapter that signs in with Facebook for the
// account manager and hands back user id, access token, e-mail and profile names.
#include <memory>
#include <optional>
#include <string>

#include "analytics/TraceBase.h"
#include "engine/device/Partners.h"
#include "sdk/account/ILoginInterface.h"
#include "sdk/core/HandlerList.h"
#include "sdk/core/HoldOnInitAttribute.h"

namespace com::qarn::sdk {

class QarnSDK;

class FacebookHelper : public TraceBase,
                       public ILoginInterface,
                       public IAppliationQuitInterface,
                       public IAppliationPauseInterface {
 public:
  static constexpr const char* TRACE_NAME = "facebook";

  // Becomes Instance and starts app activation.
  explicit FacebookHelper(QarnSDK& host);
  ~FacebookHelper() override;

  // The last created adapter, or nullptr.
  static FacebookHelper* Instance();
  // Raised when the Facebook client has finished initialising.
  HandlerList<> OnInited;

  std::string GetTraceName() override { return TRACE_NAME; }
  // An app event named by the trace map (the empty text when unmapped), value to sum 1.
  void LogEvent(const std::string& p_event_type, const TraceParamsPtr& p_params) override;
  // A purchase of `p_amount` in `p_currency`; the event name is not passed on.
  void LogPurchaseEvent(const std::string& p_event_type, float p_amount, const std::optional<std::string>& p_currency,
                        const TraceParamsPtr& p_params) override;

  AccountType GetAccountType() override { return AccountType::Facebook; }
  // Signs in with the read permissions "public_profile" and "email"; the outcome goes to
  // the registered handler (only logged without one).
  void Login() override;
  // Keeps the first handler; a later one is refused with an error log.
  void RegisteOnLoginResult(OnLoginResultHandler handler) override;

  void OnApplicationQuit() override;
  void OnApplicationPause(bool pause) override;

 private:
  void LogActivateApp();
  void OnLoginDone(std::shared_ptr<const engine::FacebookLoginResult> result);
  void OnGraphDone(const engine::FacebookGraphResult& result);
  void Report(bool success, const std::string& uid, const std::string& token, const std::string& email,
              const std::optional<ProfileFields>& fields);

  OnLoginResultHandler __login_handler;
  // Completions of the client check this before touching the adapter.
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace com::qarn::sdk
