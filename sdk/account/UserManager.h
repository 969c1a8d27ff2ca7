#pragma once
// The SDK's account manager (QarnSDK::User()): log-in by e-mail and password, by phone and
// code, through Google or Facebook, or with the stored token; registration by e-mail or
// phone with a code; binding; password change and recovery; deletion; log-out; the name
// check. One operation runs at a time (the busy flag); every operation validates its input
// first. Results arrive on the main thread through the callback lists below.
//
// Policy: operations returning bool give true when they started an asynchronous step and
// false when they refused. A refusal is an error log before start-up ("QarnSDK has not been
// initialized when X."), else a prompt raised on OnPopInfo (or an error log where noted).
// Nothing throws. No log line carries a password, code or token.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sdk/account/AccountType.h"
#include "sdk/account/ILoginInterface.h"
#include "sdk/account/LoginInfo.h"
#include "sdk/account/OpreateInfo.h"
#include "sdk/account/ProcessType.h"
#include "sdk/account/VerifyInfo.h"
#include "sdk/core/HandlerList.h"
#include "sdk/core/InfoAttribute.h"
#include "sdk/web/ResultInfo.h"
#include "sdk/web/WebAPI.h"

namespace com::qarn::sdk {

class LocalCache;
class WebParams;

enum class BusyReason {
  None = 0,
  Location = 1,
  Initialize = 2,
  Register = 3,
  Login = 4,
  Verify = 5,
  VerifyValid = 6,
  Delete = 7,
  Bind = 8,
  ResetPassword = 9,
  FindBackPassword = 10,
  ThirdLogin = 11,
};

inline constexpr EnumMember<BusyReason> kBusyReasonMembers[] = {
    {BusyReason::None, "None"},
    {BusyReason::Location, "Location"},
    {BusyReason::Initialize, "Initialize"},
    {BusyReason::Register, "Register"},
    {BusyReason::Login, "Login"},
    {BusyReason::Verify, "Verify"},
    {BusyReason::VerifyValid, "VerifyValid"},
    {BusyReason::Delete, "Delete"},
    {BusyReason::Bind, "Bind"},
    {BusyReason::ResetPassword, "ResetPassword"},
    {BusyReason::FindBackPassword, "FindBackPassword"},
    {BusyReason::ThirdLogin, "ThirdLogin"},
};
constexpr std::span<const EnumMember<BusyReason>> InfoRecords(BusyReason) { return kBusyReasonMembers; }

enum class PopupType {
  None = 0,
  SystemError = 1,
  Busying = 2,
  PluginsNull = 3,
  NotLogin = 4,
  BeenBind = 5,
  InvalidNetwork = 6,
  InvalidAccount = 7,
  InvalidToken = 8,
};

inline constexpr EnumMember<PopupType> kPopupTypeMembers[] = {
    {PopupType::None, "None"},
    {PopupType::SystemError, "SystemError"},
    {PopupType::Busying, "Busying"},
    {PopupType::PluginsNull, "PluginsNull"},
    {PopupType::NotLogin, "NotLogin"},
    {PopupType::BeenBind, "BeenBind"},
    {PopupType::InvalidNetwork, "InvalidNetwork"},
    {PopupType::InvalidAccount, "InvalidAccount"},
    {PopupType::InvalidToken, "InvalidToken"},
};
constexpr std::span<const EnumMember<PopupType>> InfoRecords(PopupType) { return kPopupTypeMembers; }

// What a name check found out: the name is free, it is taken, or the server could not tell
// (no answer, a reply that cannot be read, or a refusal or failure other than "exists").
enum class NameCheck { Free, Taken, Unknown };

class UserManager {
 public:
  using Result = std::shared_ptr<ResultInfo>;

  UserManager();
  ~UserManager();
  UserManager(const UserManager&) = delete;
  UserManager& operator=(const UserManager&) = delete;

  // Callback lists (add and remove callbacks; raising an empty list does nothing).
  HandlerList<Result> OnLoginResult;
  HandlerList<> OnLogoutResult;
  HandlerList<Result, const std::string& /*account*/, const std::string& /*password*/> OnRegistResult;
  HandlerList<Result, AccountType, const std::string& /*account*/> OnSendVerifyResult;
  HandlerList<Result> OnDeleteResult;
  HandlerList<Result> OnBindResult;
  HandlerList<bool /*busy*/, BusyReason> OnBusySwitch;
  HandlerList<Result> OnResetPasswordResult;
  // The recovery code's check: accepted or refused. No answer gives the prompt InvalidNetwork
  // instead, a server failure (5xx) SystemError: neither is read as a wrong code.
  HandlerList<bool> OnFindBackPasswordVerifyResult;
  HandlerList<Result> OnFindBackPasswordResult;
  HandlerList<PopupType> OnPopInfo;

  bool IsBusying() const { return _isBusying; }
  bool IsInited() const { return __inited; }

  // Log-in. `token`: the password (e-mail), the code (phone) or the external service's token.
  bool Login(AccountType type, const std::string& account, const std::string& token,
             const std::optional<ProfileFields>& extra);
  bool LoginEmail(const std::string& email, const std::string& password);
  bool LoginPhoneNo(const std::string& phone);
  bool LoginFacebook();
  bool LoginOriginal();
  bool LoginAuth();
  bool LoginAuthWithOriginal();
  bool LoginAuthWithFacebook();

  // Registration: the code is sent first; FinishVerify completes it.
  bool RegistEmail(const std::string& email, const std::string& password, bool agree_marketing,
                   const std::string& user_name = "", const std::string& first_name = "",
                   const std::string& last_name = "");
  bool RegistPhone(const std::string& phone, bool agree_marketing, const std::string& user_name = "",
                   const std::string& first_name = "", const std::string& last_name = "");

  // Verification codes. SendVerify while busy logs "QarnSDK is busying when SendVerify.".
  bool SendVerify(AccountType type, const std::string& account);
  bool ResendVerify(AccountType type);
  bool FinishVerify(AccountType type, const std::string& code);

  // Binding to the logged-in account.
  bool BindEmail(const std::string& email);
  bool BindPhoneNo(const std::string& phone);
  bool BindOriginal();
  bool BindFacebook();
  bool Bind(AccountType type, const std::string& account, const std::string& token, const std::string& email);

  // Passwords. An old password shorter than 5 characters is refused with InvalidToken.
  bool ResetPassword(const std::string& newPassword, const std::string& oldPassword);
  bool SendVerifyFindBackPassword(AccountType type, const std::string& account);
  bool FindBackPassword(const std::string& password);

  // Deletes the account; the request also carries the stored login's open id and token,
  // which the account server requires. While busy: error log "QarnSDK is busying when
  // DeleteAccount.". The stored login stays.
  void DeleteAccount(AccountType type, const std::string& account);
  // Forgets the stored login and tells the server, without waiting; false without a login.
  bool Logout();
  // Whether `value` is still free as an account name. The callback runs once: Free or Taken
  // when the server said so, else Unknown with the result that says why (the server's error
  // and message, or the network's words); a refusal before the call (the guards) also gives
  // Unknown, and false is returned.
  bool CheckUsable(const std::string& value, std::function<void(NameCheck, Result)> callback);
  // The same for a callback taking "free": a refusal gives it false; when the server could not
  // tell it is not called and the prompt is InvalidNetwork (no answer or an unreadable reply) or
  // SystemError (a server failure), so a failure is never read as "taken".
  bool CheckUsable(const std::string& value, std::function<void(bool)> callback);

  // The stored login, or nullptr (also before start-up).
  std::shared_ptr<LoginInfo> GetLoginInfo();
  void ClearLoginInfo();
  // Seconds left of the last code's countdown for `type` (0 before start-up, logged).
  int GetVerifyRemainSeconds(AccountType type);
  // How long a code of that kind is valid: e-mail 180, phone 60, others 300.
  static int GetVerifyValidTotalSeconds(AccountType type);
  void ClearVerify() { __verify_info.Clear(); }

  // Called by the SDK itself.
  // End of start-up: opens the local cache and attaches the Facebook adapter among
  // `adapters` (the host's login adapters).
  void OnInited(const std::vector<std::shared_ptr<ILoginInterface>>& adapters = {});
  // The outcome of a Google or Facebook login.
  void OnInternalLoginResult(AccountType type, bool success, const std::string& uid, const std::string& token,
                             const std::string& email, const std::optional<ProfileFields>& fields);
  void SwitchBusy(bool busy, BusyReason reason);
  bool CheckVerifyValid();
  bool InternalRegistEmail();
  bool InternalRegistPhone();
  bool InternalLoginOriginal(ProcessType process);

  // The pending operation (read-only, for tools and tests).
  const OpreateInfo& PendingOperation() const { return __opreate_info; }

 private:
  // Runs the start-up, busy and network guards in that order; false (reported) on refusal.
  bool Guard(const char* what, bool busyGuard = true, bool networkGuard = true);
  bool NotInited(const char* what);
  void Pop(PopupType type);
  bool HasValidLogin();
  // Starts a web call whose result comes back to `handler` while this manager lives.
  void Send(WebAPI api, WebParams params, std::function<void(Result)> handler);
  // Adds the configuration's values under the keys "appid", "language", "country", "device_id".
  static void AddConfig(WebParams& params, std::initializer_list<std::string_view> keys);
  bool CheckVerifyValid(AccountType type);
  // Guards, checks the address or number (then `moreChecks`), makes it pending for
  // `process` (with `prepare`) and sends a code to it.
  bool SendCodeFor(const char* what, AccountType type, const std::string& account, ProcessType process,
                   const std::function<bool()>& moreChecks = nullptr, const std::function<void()>& prepare = nullptr);
  void SetPendingProfile(bool marketing, const std::string& user_name, const std::string& first_name,
                         const std::string& last_name);
  void AddRegistrationFields(WebParams& params) const;

  void OnLoginDone(Result result);
  void OnLoginAuthDone(Result result);
  void OnRegistEmailDone(Result result);
  void OnRegistPhoneDone(Result result);
  void OnBindDone(Result result);
  void OnVerifySent(AccountType type, Result result);
  void OnVerifyValidDone(Result result);

  bool __inited = false;
  std::unique_ptr<LocalCache> __catch;
  bool _isBusying = false;
  std::map<BusyReason, double> __busy_times;
  VerifyInfo __verify_info;
  OpreateInfo __opreate_info;
  std::shared_ptr<ILoginInterface> __facebook;
  // Expires with the manager, so late replies of a discarded manager go nowhere.
  std::shared_ptr<UserManager*> _self;
};

}  // namespace com::qarn::sdk
