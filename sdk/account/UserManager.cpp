/*
 * Runs the SDK's account flows against its web server: log-in, registration, binding, passwords,
 * deletion and log-out. A typical call passes Guard, checks its input, switches the busy state on
 * and hands parameters to Send; the completion switches busy off, updates the login in LocalCache
 * where needed and raises a result event. Flows that wait for a code or an external sign-in park
 * their data in __opreate_info, whose process value later tells FinishVerify and
 * OnInternalLoginResult how to continue. OnInited has to run before the flows can start.
 */
#include "sdk/account/UserManager.h"

#include <charconv>
#include <cstdio>
#include <utility>

#include "engine/core/Log.h"
#include "engine/device/JavaBridge.h"
#include "sdk/account/Encrypter.h"
#include "sdk/account/LocalCache.h"
#include "sdk/core/ClientHelper.h"
#include "sdk/core/Define.h"
#include "sdk/core/QarnConfig.h"
#include "sdk/core/QarnSDK.h"
#include "sdk/web/ErrorType.h"
#include "sdk/web/HttpVerb.h"
#include "sdk/web/WebServer.h"

namespace com::qarn::sdk {

namespace {

// Code lifetimes in seconds. OnVerifySent starts the countdown with the first two and
// GetVerifyValidTotalSeconds returns the same constants, so remaining and total time agree.
constexpr int kEmailCodeSeconds = 180;
constexpr int kPhoneCodeSeconds = 60;
constexpr int kOtherCodeSeconds = 300;

// The wire code as decimal text: Phone is sent as 2.
std::string Code(AccountType type) { return std::to_string(__InternalInfoAttribute::GetCode(type)); }

bool IsEmailOrPhone(AccountType type) { return type == AccountType::Email || type == AccountType::Phone; }

// The configuration of the live host, or a default one without a host.
const QarnConfig& Config() {
  // Static because the function returns a reference to it.
  static const QarnConfig fallback;
  QarnSDK* host = QarnSDK::Instance();
  return host ? host->GetConfig() : fallback;
}

// The uid of a failed external login as an error code (0 when it is not an integer).
int ErrorCodeOf(const std::string& uid) {
  int value = 0;
  const char* end = uid.data() + uid.size();
  auto [ptr, ec] = std::from_chars(uid.data(), end, value);
  // Both tests are needed: from_chars stops at the first character that is not a digit, so 12ab
  // yields 12 but leaves ptr before the end, and the result is 0. Empty text fails the first test
  // and also gives 0.
  return ec == std::errc() && ptr == end ? value : 0;
}

}  // namespace

// _self is a shared cell that holds this. Callbacks keep a weak pointer to it, so it expires with
// the manager and late answers are dropped.
UserManager::UserManager() : _self(std::make_shared<UserManager*>(this)) {}
UserManager::~UserManager() = default;

// ---- guards and helpers ---------------------------------------------------------------

bool UserManager::NotInited(const char* what) {
  if (__inited) return false;
  engine::log::Error(std::string("QarnSDK has not been initialized when ") + what + ".");
  return true;
}

// Stops at the first refusal, in the order start-up, busy, network. A missing start-up is only
// logged, while the other two raise a popup. True means the caller may go on; nothing is reserved,
// so the caller still has to switch busy on itself.
bool UserManager::Guard(const char* what, bool busyGuard, bool networkGuard) {
  if (NotInited(what)) return false;
  if (busyGuard && _isBusying) {
    Pop(PopupType::Busying);
    return false;
  }
  if (networkGuard && !QarnSDK::HasNetwork()) {
    Pop(PopupType::InvalidNetwork);
    return false;
  }
  return true;
}

void UserManager::Pop(PopupType type) { OnPopInfo.Raise(type); }

bool UserManager::HasValidLogin() {
  std::shared_ptr<LoginInfo> login = GetLoginInfo();
  // A stored login can parse and still lack its open id or token, so being present is not enough.
  return login && login->IsValid();
}

// A key other than these four is skipped silently, so a new configuration value needs its own
// branch here.
void UserManager::AddConfig(WebParams& params, std::initializer_list<std::string_view> keys) {
  const QarnConfig& config = Config();
  for (std::string_view key : keys) {
    if (key == "appid") params.Set("appid", config.AppId);
    else if (key == "language") params.Set("language", config.language());
    else if (key == "country") params.Set("country", config.region_code());
    else if (key == "device_id") params.Set("device_id", config.device_id());
  }
}

void UserManager::Send(WebAPI api, WebParams params, std::function<void(Result)> handler) {
  std::weak_ptr<UserManager*> self = _self;
  // Delete goes out as DELETE, the four code requests and the name check as GET, and the rest as
  // POST. A new API falls into POST unless it is listed here.
  const HttpVerb verb = api == WebAPI::Delete ? HttpVerb::DELETE
                        : (api == WebAPI::VerifyMail || api == WebAPI::VerifyPhone || api == WebAPI::VerifyMailValid ||
                           api == WebAPI::VerifyPhoneValid || api == WebAPI::CheckUseable)
                            ? HttpVerb::GET
                            : HttpVerb::POST;
  OnFinishHandler done;
  // An empty handler must stay empty: wrapped, it would look callable and throw when the reply
  // arrives.
  if (handler) {
    done = [self, handler = std::move(handler)](std::shared_ptr<ResultInfo> result) {
      // The handlers capture this as a raw pointer, so the weak pointer is tested right before the
      // call.
      if (self.lock()) handler(std::move(result));
    };
  }
  WebServer::Call(api, verb, std::move(params), std::move(done));
}

// ---- busy state -----------------------------------------------------------------------

void UserManager::SwitchBusy(bool busy, BusyReason reason) {
  // OnBusySwitch is raised on each call, even when the state stays the same, but timing runs only
  // on a real change. Start times are filed by reason, so the call that ends an operation must
  // name the reason that began it; otherwise no start is found and the cost is counted from 0.
  const bool old = _isBusying;
  // Set before the event, so a listener that starts a request sees the new state.
  _isBusying = busy;
  OnBusySwitch.Raise(busy, reason);
  if (old == busy) return;
  if (busy) {
    __busy_times[reason] = ClientHelper::GetSeconds();
    return;
  }
  double start = 0.0;
  if (auto it = __busy_times.find(reason); it != __busy_times.end()) {
    start = it->second;
    __busy_times.erase(it);
  }
  char seconds[64];
  std::snprintf(seconds, sizeof seconds, "%.2f", ClientHelper::GetSeconds() - start);
  engine::log::Info(std::string("QarnSDK time cost for ") + __InternalInfoAttribute::GetName(reason) + ": " +
                    seconds + "s");
}

// ---- start-up -------------------------------------------------------------------------

void UserManager::OnInited(const std::vector<std::shared_ptr<ILoginInterface>>& adapters) {
  __inited = true;
  __catch = std::make_unique<LocalCache>();
  for (const std::shared_ptr<ILoginInterface>& adapter : adapters) {
    // Null entries are passed over, and the search ends at the first Facebook adapter.
    if (adapter && adapter->GetAccountType() == AccountType::Facebook) {
      __facebook = adapter;
      std::weak_ptr<UserManager*> self = _self;
      // The adapter is shared and may outlive the manager, so its handler holds the weak pointer
      // and not this.
      __facebook->RegisteOnLoginResult([self](AccountType type, bool success, const std::string& uid,
                                              const std::string& token, const std::string& email,
                                              const std::optional<ProfileFields>& fields) {
        if (auto alive = self.lock()) (*alive)->OnInternalLoginResult(type, success, uid, token, email, fields);
      });
      break;
    }
  }
}

// ---- log-in ---------------------------------------------------------------------------

bool UserManager::Login(AccountType type, const std::string& account, const std::string& token,
                        const std::optional<ProfileFields>& extra) {
  // The meaning of token depends on the kind: for Email it is a password, for Phone a received
  // code of at least 4 bytes, and for other kinds the external service's token, which goes out as
  // it came.
  if (!Guard("Login")) return false;
  if (type == AccountType::Email) {
    if (!ClientHelper::IsEmail(account)) {
      Pop(PopupType::InvalidAccount);
      return false;
    }
    if (!ClientHelper::IsPassword(token)) {
      Pop(PopupType::InvalidToken);
      return false;
    }
  } else if (type == AccountType::Phone) {
    if (token.size() < 4) {
      Pop(PopupType::InvalidToken);
      return false;
    }
    if (!ClientHelper::IsPhoneNo(account)) {
      Pop(PopupType::InvalidAccount);
      return false;
    }
  }
  std::string sent = token;
  if (type == AccountType::Email) {
    // Only the salted hash is sent for an e-mail log-in. Hashing can fail on its own for a short
    // password, and it runs before busy is switched on, so a refusal leaves nothing to undo.
    std::optional<std::string> hashed = Encrypter::Clark(token);
    if (!hashed) {
      Pop(PopupType::InvalidToken);
      return false;
    }
    sent = *hashed;
  }
  SwitchBusy(true, BusyReason::Login);
  WebParams params;
  AddConfig(params, {"appid"});
  params.Set("account", account);
  params.Set("account_type", Code(type));
  AddConfig(params, {"language", "country", "device_id"});
  if (extra) {
    for (const auto& [key, value] : *extra) {
      // An extra field never replaces one already set, such as account or device_id, and of two
      // extras with the same key the first wins.
      if (!params.Find(key)) params.Set(key, value);
    }
  }
  params.Set("token", sent);
  Send(WebAPI::Login, std::move(params), [this](Result r) { OnLoginDone(std::move(r)); });
  return true;
}

bool UserManager::LoginEmail(const std::string& email, const std::string& password) {
  return Login(AccountType::Email, email, password, std::nullopt);
}

// Common start of the phone log-in, both registrations and the e-mail and phone binds. Guard, the
// address format and moreChecks run before anything is stored, so a call they refuse leaves the
// earlier pending operation intact. Then the address, the data from prepare and the process are
// written, and only after that is the code requested, because SendVerify reads the process.
bool UserManager::SendCodeFor(const char* what, AccountType type, const std::string& account, ProcessType process,
                              const std::function<bool()>& moreChecks, const std::function<void()>& prepare) {
  if (!Guard(what)) return false;
  const bool email = type == AccountType::Email;
  if (email ? !ClientHelper::IsEmail(account) : !ClientHelper::IsPhoneNo(account)) {
    Pop(PopupType::InvalidAccount);
    return false;
  }
  if (moreChecks && !moreChecks()) return false;
  (email ? __opreate_info.email : __opreate_info.phone) = account;
  if (prepare) prepare();
  __opreate_info.process = process;
  return SendVerify(type, account);
}

bool UserManager::LoginPhoneNo(const std::string& phone) {
  // The log-in itself follows in FinishVerify, which passes the entered code to Login as the
  // token.
  return SendCodeFor("PhoneLogin", AccountType::Phone, phone, ProcessType::Login);
}

bool UserManager::LoginFacebook() {
  if (!Guard("LoginFacebook")) return false;
  if (!__facebook) {
    Pop(PopupType::PluginsNull);
    return false;
  }
  // ThirdLogin covers the external sign-in alone. OnInternalLoginResult ends it, and the server
  // log-in that follows runs under its own reason.
  SwitchBusy(true, BusyReason::ThirdLogin);
  // Has to be set before the adapter starts, since its answer is routed by this value.
  __opreate_info.process = ProcessType::Login;
  __facebook->Login();
  return true;
}

bool UserManager::LoginOriginal() {
  if (NotInited("LoginOriginal")) return false;
  return InternalLoginOriginal(ProcessType::Login);
}

// True means only that the Java side was called; whether the sign-in succeeds is not known here.
bool UserManager::InternalLoginOriginal(ProcessType process) {
  __opreate_info.process = process;
  SwitchBusy(true, BusyReason::ThirdLogin);
  const QarnConfig& config = Config();
  engine::JavaBridge::CallStatic(Define::GOOGLE_LOGIN_CLASS_NAME, "Login",
                                 {engine::JavaArg(config.ThirdForceLogin), engine::JavaArg(config.GooleClientId)});
  return true;
}

bool UserManager::LoginAuth() {
  if (!Guard("LoginAuth")) return false;
  if (!HasValidLogin()) {
    Pop(PopupType::NotLogin);
    return false;
  }
  // Neither credentials nor the kind of account are sent, only the stored open id and token. That
  // is why OnLoginAuthDone takes the kind from the stored login.
  std::shared_ptr<LoginInfo> login = GetLoginInfo();
  SwitchBusy(true, BusyReason::Login);
  WebParams params;
  params.Set("game_open_id", login->game_open_id);
  params.Set("access_token", login->access_token);
  Send(WebAPI::LoginAuth, std::move(params), [this](Result r) { OnLoginAuthDone(std::move(r)); });
  return true;
}

// The stored login is tried first, and the external sign-in runs only when there is none. If the
// server then finds the token expired, OnLoginAuthDone chooses the new sign-in by the stored kind,
// not by which method was called.
bool UserManager::LoginAuthWithOriginal() {
  if (!Guard("LoginAuthWithOriginal")) return false;
  if (HasValidLogin()) return LoginAuth();
  return InternalLoginOriginal(ProcessType::Login);
}

bool UserManager::LoginAuthWithFacebook() {
  if (!Guard("LoginAuthWithFacebook")) return false;
  if (HasValidLogin()) return LoginAuth();
  return LoginFacebook();
}

void UserManager::OnLoginDone(Result result) {
  // Busy ends before the result event, so a listener can start the next request from inside it;
  // Guard would refuse that otherwise.
  SwitchBusy(false, BusyReason::Login);
  if (result->success) {
    // Only a reply that really is a LoginInfo is stored, and SetLoginInfo ignores one without open
    // id or token. The event is raised in either case.
    if (auto login = std::dynamic_pointer_cast<LoginInfo>(result); login && __catch) __catch->SetLoginInfo(login);
  }
  OnLoginResult.Raise(result);
}

void UserManager::OnLoginAuthDone(Result result) {
  SwitchBusy(false, BusyReason::Login);
  // Taken before SetLoginInfo or ClearLoginInfo changes the held login, because both branches
  // below read the old one.
  std::shared_ptr<LoginInfo> stored = GetLoginInfo();
  if (result->success) {
    if (auto login = std::dynamic_pointer_cast<LoginInfo>(result)) {
      // The kind is carried over from the stored login. A reply that leaves account_type at -1
      // would fail IsValid, and SetLoginInfo would not store it.
      if (stored) login->account_type = stored->account_type;
      if (__catch) __catch->SetLoginInfo(login);
    }
    OnLoginResult.Raise(result);
    return;
  }
  // An expired token leads to a new sign-in where the kind allows one: Facebook through its
  // adapter, Apple and Google through the Java side. E-mail and phone logins need something typed
  // by the user, so they end in the event below.
  if (result->error == static_cast<int>(ErrorType::TOKEN_EXPRIED) && stored) {
    const int kind = stored->account_type;
    // Removed first, so that later calls do not offer the expired token again.
    ClearLoginInfo();
    bool started = false;
    if (kind == static_cast<int>(AccountType::Facebook)) {
      started = LoginFacebook();
    } else if (kind == static_cast<int>(AccountType::Apple) || kind == static_cast<int>(AccountType::Google)) {
      started = InternalLoginOriginal(ProcessType::Login);
    }
    // The expired result is held back once a new sign-in has started. If it could not start, for
    // instance without a Facebook adapter, the listener gets the original error.
    if (started) return;
  }
  // For errors other than an expired token the stored login is still there, so a failed connection
  // does not log the user out.
  OnLoginResult.Raise(result);
}

// ---- registration ---------------------------------------------------------------------

bool UserManager::RegistEmail(const std::string& email, const std::string& password, bool agree_marketing,
                              const std::string& user_name, const std::string& first_name,
                              const std::string& last_name) {
  // Checked before a code is requested, so an unusable password does not trigger a mail.
  auto passwordOk = [&] {
    if (ClientHelper::IsPassword(password)) return true;
    Pop(PopupType::InvalidToken);
    return false;
  };
  // Registration waits for the code: password and profile stay in memory until FinishVerify calls
  // InternalRegistEmail. The lambdas capture by reference, which holds because SendCodeFor calls
  // them before it returns.
  return SendCodeFor("RegistByEmail", AccountType::Email, email, ProcessType::Regist, passwordOk, [&] {
    __opreate_info.password = password;
    SetPendingProfile(agree_marketing, user_name, first_name, last_name);
  });
}

bool UserManager::RegistPhone(const std::string& phone, bool agree_marketing, const std::string& user_name,
                              const std::string& first_name, const std::string& last_name) {
  // A phone registration has no password, so there is no further check and only the profile is
  // parked.
  return SendCodeFor("RegistByPhone", AccountType::Phone, phone, ProcessType::Regist, nullptr,
                     [&] { SetPendingProfile(agree_marketing, user_name, first_name, last_name); });
}

// Writes all four fields, empty ones included, so nothing from an earlier registration carries
// over.
void UserManager::SetPendingProfile(bool marketing, const std::string& user_name, const std::string& first_name,
                                    const std::string& last_name) {
  __opreate_info.marketing = marketing;
  __opreate_info.user_name = user_name;
  __opreate_info.first_name = first_name;
  __opreate_info.last_name = last_name;
}

void UserManager::AddRegistrationFields(WebParams& params) const {
  const OpreateInfo& op = __opreate_info;
  AddConfig(params, {"language", "country", "device_id"});
  params.Set("has_consent", "1");
  params.Set("has_marketing", op.marketing ? "1" : "0");
  params.Set("user_name", op.user_name);
  params.Set("first_name", op.first_name);
  params.Set("last_name", op.last_name);
}

bool UserManager::InternalRegistEmail() {
  const OpreateInfo& op = __opreate_info;
  // Registration sends the Sert hash, without the random salt that Clark adds for a log-in.
  // Address, password and code must already be in the pending operation.
  std::optional<std::string> hashed = Encrypter::Sert(op.password);
  if (!hashed) {
    Pop(PopupType::InvalidToken);
    return false;
  }
  SwitchBusy(true, BusyReason::Register);
  WebParams params;
  AddConfig(params, {"appid"});
  params.Set("email", op.email);
  params.Set("auth_code", op.auth_code);
  params.Set("password", *hashed);
  AddRegistrationFields(params);
  Send(WebAPI::RegistByEmail, std::move(params), [this](Result r) { OnRegistEmailDone(std::move(r)); });
  return true;
}

bool UserManager::InternalRegistPhone() {
  const OpreateInfo& op = __opreate_info;
  SwitchBusy(true, BusyReason::Register);
  WebParams params;
  AddConfig(params, {"appid"});
  params.Set("phone_number", op.phone);
  params.Set("auth_code", op.auth_code);
  AddRegistrationFields(params);
  Send(WebAPI::RegistByPhone, std::move(params), [this](Result r) { OnRegistPhoneDone(std::move(r)); });
  return true;
}

void UserManager::OnRegistEmailDone(Result result) {
  SwitchBusy(false, BusyReason::Register);
  if (result->success) {
    // Only success clears the countdown; after a failure it keeps running.
    __verify_info.Clear();
    if (auto login = std::dynamic_pointer_cast<LoginInfo>(result); login && __catch) __catch->SetLoginInfo(login);
    // The login is stored in either case; LoginOnRegist only decides which event reports it.
    // Without it the listener gets OnRegistResult with the address and password, as it does after
    // a failure.
    if (Config().LoginOnRegist) {
      OnLoginResult.Raise(result);
      return;
    }
  }
  OnRegistResult.Raise(result, __opreate_info.email, __opreate_info.password);
}

void UserManager::OnRegistPhoneDone(Result result) {
  SwitchBusy(false, BusyReason::Register);
  if (result->success) {
    __verify_info.Clear();
    if (auto login = std::dynamic_pointer_cast<LoginInfo>(result); login && __catch) __catch->SetLoginInfo(login);
    // A phone registration that succeeds is reported as a log-in whatever LoginOnRegist says, so
    // OnRegistResult carries only failures here, with empty text for the password.
    OnLoginResult.Raise(result);
    return;
  }
  OnRegistResult.Raise(result, __opreate_info.phone, std::string());
}

// ---- verification codes ---------------------------------------------------------------

bool UserManager::SendVerify(AccountType type, const std::string& account) {
  // Tested here as well because ResendVerify arrives without a Guard of its own. A busy state is
  // logged here and raises no popup.
  if (NotInited("SendVerify")) return false;
  if (_isBusying) {
    engine::log::Error("QarnSDK is busying when SendVerify.");
    return false;
  }
  if (!QarnSDK::HasNetwork()) {
    Pop(PopupType::InvalidNetwork);
    return false;
  }
  if (!IsEmailOrPhone(type)) return false;
  SwitchBusy(true, BusyReason::Verify);
  const bool email = type == AccountType::Email;
  WebParams params;
  params.Set(email ? "email" : "phone_number", account);
  // Password recovery alone adds an action. It is taken from the pending process, so a resend
  // repeats it as long as no other operation has replaced that value.
  if (__opreate_info.process == ProcessType::FindBack) params.Set("action", "forgetPassword");
  Send(email ? WebAPI::VerifyMail : WebAPI::VerifyPhone, std::move(params),
       [this, type](Result r) { OnVerifySent(type, std::move(r)); });
  return true;
}

void UserManager::OnVerifySent(AccountType type, Result result) {
  SwitchBusy(false, BusyReason::Verify);
  // The countdown starts only once the server has accepted the request; a failed send leaves an
  // earlier countdown as it was.
  if (result->success) {
    __verify_info.SetInfo(type, type == AccountType::Email ? kEmailCodeSeconds : kPhoneCodeSeconds);
  }
  OnSendVerifyResult.Raise(result, type,
                           type == AccountType::Email ? __opreate_info.email : __opreate_info.phone);
}

bool UserManager::ResendVerify(AccountType type) {
  if (!IsEmailOrPhone(type)) return false;
  const std::string& pending = type == AccountType::Email ? __opreate_info.email : __opreate_info.phone;
  // Without an earlier send there is no address to repeat.
  if (pending.empty()) {
    Pop(PopupType::SystemError);
    return false;
  }
  // SendVerify takes a reference and raises the busy event before it uses the address. The copy
  // keeps it steady if a listener changes the pending operation meanwhile.
  const std::string account = pending;
  return SendVerify(type, account);
}

// Takes the code the user entered and continues the pending process. True says only that the code
// was taken: a missing address or a refused follow-up shows as a popup or log, and the outcome
// comes later through the event of that flow.
bool UserManager::FinishVerify(AccountType type, const std::string& code) {
  if (!Guard("OnFinishVerify", true, false)) return false;
  // Kept before the switch, because registration and recovery read the code from here, while Bind
  // and Login get it as an argument.
  __opreate_info.auth_code = code;
  if (!IsEmailOrPhone(type)) return true;
  const bool email = type == AccountType::Email;
  // Copied for the same reason as in ResendVerify.
  const std::string pending = email ? __opreate_info.email : __opreate_info.phone;
  if (pending.empty()) {
    Pop(PopupType::SystemError);
    return true;
  }
  switch (__opreate_info.process) {
    case ProcessType::FindBack:
      CheckVerifyValid(type);
      break;
    case ProcessType::Bind:
      Bind(type, pending, code, "");
      break;
    case ProcessType::Regist:
      if (email) InternalRegistEmail();
      else InternalRegistPhone();
      break;
    case ProcessType::Login:
      // Only a phone log-in works with a code. An e-mail log-in uses a password, so it falls
      // through to the error log.
      if (!email) {
        Login(AccountType::Phone, pending, code, std::nullopt);
        break;
      }
      [[fallthrough]];
    default:
      engine::log::Error(email ? "QarnSDK.FinishEmailVerify no handler." : "QarnSDK.FinishPhoneVerify no handler.");
      break;
  }
  return true;
}

// Uses the kind left by the last SendVerifyFindBackPassword or Bind.
bool UserManager::CheckVerifyValid() { return CheckVerifyValid(__opreate_info.account_type); }

bool UserManager::CheckVerifyValid(AccountType type) {
  if (!QarnSDK::HasNetwork()) {
    Pop(PopupType::InvalidNetwork);
    return false;
  }
  const bool email = type == AccountType::Email;
  SwitchBusy(true, BusyReason::VerifyValid);
  WebParams params;
  params.Set(email ? "email" : "phone_number", email ? __opreate_info.email : __opreate_info.phone);
  // The code stays in the pending operation after this check, since FindBackPassword sends it
  // again with the new password.
  params.Set("auth_code", __opreate_info.auth_code);
  Send(email ? WebAPI::VerifyMailValid : WebAPI::VerifyPhoneValid, std::move(params),
       [this](Result r) { OnVerifyValidDone(std::move(r)); });
  return true;
}

void UserManager::OnVerifyValidDone(Result result) {
  SwitchBusy(false, BusyReason::VerifyValid);
  // The event is a yes or no about the code, so a request that failed on the way must not raise it
  // with false; it raises a popup instead.
  if (result->ioerror()) {
    Pop(PopupType::InvalidNetwork);
  } else if (result->error >= static_cast<int>(ErrorType::SERVER_ERROR)) {
    Pop(PopupType::SystemError);  // the server failed: the code was not judged
  } else {
    OnFindBackPasswordVerifyResult.Raise(result->success);
  }
}

// ---- binding --------------------------------------------------------------------------

bool UserManager::BindEmail(const std::string& email) {
  return SendCodeFor("BindEmail", AccountType::Email, email, ProcessType::Bind);
}

bool UserManager::BindPhoneNo(const std::string& phone) {
  return SendCodeFor("BindPhoneNo", AccountType::Phone, phone, ProcessType::Bind);
}

bool UserManager::BindOriginal() {
  if (!Guard("BindOriginal")) return false;
  if (!HasValidLogin()) {
    Pop(PopupType::NotLogin);
    return false;
  }
  // The pointer cannot be null here, as HasValidLogin has just tested it.
  if (GetLoginInfo()->IsBindSocial(AccountType::Google)) {
    Pop(PopupType::BeenBind);
    return false;
  }
  return InternalLoginOriginal(ProcessType::Bind);
}

bool UserManager::BindFacebook() {
  if (!Guard("BindFacebook")) return false;
  if (!__facebook) {
    Pop(PopupType::PluginsNull);
    return false;
  }
  if (!HasValidLogin()) {
    Pop(PopupType::NotLogin);
    return false;
  }
  if (GetLoginInfo()->IsBindSocial(AccountType::Facebook)) {
    Pop(PopupType::BeenBind);
    return false;
  }
  SwitchBusy(true, BusyReason::ThirdLogin);
  // The adapter call is the same as for a log-in; this value alone sends the answer on to Bind.
  __opreate_info.process = ProcessType::Bind;
  __facebook->Login();
  return true;
}

// Last step of each bind. For e-mail and phone, account and token are the address and the code;
// for an external service they are its user id and its token.
bool UserManager::Bind(AccountType type, const std::string& account, const std::string& token,
                       const std::string& email) {
  if (!Guard("Bind")) return false;
  if (!HasValidLogin()) {
    Pop(PopupType::NotLogin);
    return false;
  }
  std::shared_ptr<LoginInfo> login = GetLoginInfo();
  // Parked because the reply does not have to repeat them: OnBindDone uses kind and account to
  // update the stored login.
  __opreate_info.account_type = type;
  __opreate_info.account = account;
  // An e-mail or phone bind keeps the address the code went to; an external one keeps
  // the e-mail that service reported.
  if (!IsEmailOrPhone(type)) __opreate_info.email = email;
  SwitchBusy(true, BusyReason::Bind);
  WebParams params;
  AddConfig(params, {"appid"});
  params.Set("game_open_id", login->game_open_id);
  params.Set("access_token", login->access_token);
  params.Set("account_type", Code(type));
  params.Set("account", account);
  params.Set("check_token", token);
  AddConfig(params, {"device_id"});
  params.Set("social_email", email);
  Send(WebAPI::Bind, std::move(params), [this](Result r) { OnBindDone(std::move(r)); });
  return true;
}

void UserManager::OnBindDone(Result result) {
  SwitchBusy(false, BusyReason::Bind);
  if (result->success) {
    // This is the held object itself, so the edits below change it in place and SetLoginInfo then
    // writes them to the store. The reply only says whether the bind worked.
    if (std::shared_ptr<LoginInfo> login = GetLoginInfo()) {
      const OpreateInfo& op = __opreate_info;
      UserInfo* user = login->GetUserInfo();
      if (op.account_type == AccountType::Phone) {
        // A login without a user record has no place for the address; the bind is still reported
        // as successful.
        if (user) user->phone_number = op.account;
      } else if (op.account_type == AccountType::Email) {
        if (user) user->email = op.account;
      } else {
        login->UpdateSocialInfo(op.account_type, op.account, op.email);
      }
      if (__catch) __catch->SetLoginInfo(login);
    }
  }
  OnBindResult.Raise(result);
}

// ---- passwords ------------------------------------------------------------------------

bool UserManager::ResetPassword(const std::string& newPassword, const std::string& oldPassword) {
  if (!Guard("ResetPassword")) return false;
  // Only the new password has to meet the format rule. The old one merely has to be long enough to
  // hash, 5 UTF-16 units, and the server decides whether it is right.
  if (!ClientHelper::IsPassword(newPassword)) {
    Pop(PopupType::InvalidToken);
    return false;
  }
  if (!HasValidLogin()) {
    Pop(PopupType::NotLogin);
    return false;
  }
  std::optional<std::string> oldHash = Encrypter::Sert(oldPassword);
  std::optional<std::string> newHash = Encrypter::Sert(newPassword);
  if (!oldHash || !newHash) {
    Pop(PopupType::InvalidToken);
    return false;
  }
  std::shared_ptr<LoginInfo> login = GetLoginInfo();
  SwitchBusy(true, BusyReason::ResetPassword);
  WebParams params;
  params.Set("game_open_id", login->game_open_id);
  params.Set("access_token", login->access_token);
  params.Set("old_password", *oldHash);
  params.Set("password", *newHash);
  Send(WebAPI::ResetPassword, std::move(params), [this](Result r) {
    SwitchBusy(false, BusyReason::ResetPassword);
    OnResetPasswordResult.Raise(r);
  });
  return true;
}

bool UserManager::SendVerifyFindBackPassword(AccountType type, const std::string& account) {
  if (!Guard("SendVerifyFindBackPassword")) return false;
  if (!IsEmailOrPhone(type)) return false;
  const bool email = type == AccountType::Email;
  if (email ? !ClientHelper::IsEmail(account) : !ClientHelper::IsPhoneNo(account)) {
    Pop(PopupType::InvalidAccount);
    return false;
  }
  // Recovery keeps account and kind in addition to the address, which SendCodeFor does not do;
  // FindBackPassword needs both.
  __opreate_info.account = account;
  (email ? __opreate_info.email : __opreate_info.phone) = account;
  __opreate_info.account_type = type;
  __opreate_info.process = ProcessType::FindBack;
  return SendVerify(type, account);
}

bool UserManager::FindBackPassword(const std::string& password) {
  if (!Guard("FindBackPassword")) return false;
  if (!ClientHelper::IsPassword(password)) {
    Pop(PopupType::InvalidToken);
    return false;
  }
  // Recovery ends here, after SendVerifyFindBackPassword and FinishVerify have filled in kind,
  // account and code.
  const OpreateInfo& op = __opreate_info;
  std::optional<std::string> hashed = Encrypter::Sert(password);
  // A missing kind or account means the earlier steps did not run. That shows as a system error,
  // because typing another password would not help.
  if (!IsEmailOrPhone(op.account_type) || op.account.empty() || !hashed) {
    Pop(PopupType::SystemError);
    return false;
  }
  SwitchBusy(true, BusyReason::FindBackPassword);
  WebParams params;
  params.Set("account_type", Code(op.account_type));
  params.Set("account", op.account);
  params.Set("auth_code", op.auth_code);
  params.Set("password", *hashed);
  Send(WebAPI::FindBackPassword, std::move(params), [this](Result r) {
    SwitchBusy(false, BusyReason::FindBackPassword);
    OnFindBackPasswordResult.Raise(r);
  });
  return true;
}

// ---- deletion, log-out, name check ----------------------------------------------------

void UserManager::DeleteAccount(AccountType type, const std::string& account) {
  if (NotInited("DeleteAccount")) return;
  if (_isBusying) {
    engine::log::Error("QarnSDK is busying when DeleteAccount.");
    return;
  }
  // A refusal ends with a log or popup; OnDeleteResult is raised only for a request that was sent.
  if (!QarnSDK::HasNetwork()) {
    Pop(PopupType::InvalidNetwork);
    return;
  }
  SwitchBusy(true, BusyReason::Delete);
  WebParams params;
  AddConfig(params, {"appid"});
  params.Set("account", account);
  params.Set("account_type", Code(type));
  // The server deletes only for the holder of a live login of that account.
  if (std::shared_ptr<LoginInfo> login = GetLoginInfo()) {
    params.Set("game_open_id", login->game_open_id);
    params.Set("access_token", login->access_token);
  }
  Send(WebAPI::Delete, std::move(params), [this](Result r) {
    SwitchBusy(false, BusyReason::Delete);
    OnDeleteResult.Raise(r);
  });
}

bool UserManager::Logout() {
  if (NotInited("Logout")) return false;
  std::shared_ptr<LoginInfo> login = GetLoginInfo();
  // With no login held or stored there is nothing to end, and no event is raised.
  if (!login) return false;
  // The local login goes first. The pointer taken above keeps the object alive, so its id and
  // token can still be sent.
  ClearLoginInfo();
  WebParams params;
  params.Set("game_open_id", login->game_open_id);
  params.Set("access_token", login->access_token);
  // Sent without a completion: the event follows at once, and the device counts as logged out even
  // if the request fails.
  WebServer::Call(WebAPI::Logout, HttpVerb::POST, std::move(params), nullptr);
  OnLogoutResult.Raise();
  return true;
}

// Neither tests nor sets the busy state, so a name can be checked while another operation runs.
// The callback gets Free on success, Taken for the already-exists error and Unknown for any other
// failure, which says nothing about the name.
bool UserManager::CheckUsable(const std::string& value, std::function<void(NameCheck, Result)> callback) {
  if (!Guard("CheckUsable", false, true)) {
    // A refusal also reaches the callback, before false is returned, as an I/O error whose text
    // names the cause.
    Result refused = ResultInfo::IoError();
    refused->network_error = __inited ? "no network" : "the SDK has not finished its start-up";
    if (callback) callback(NameCheck::Unknown, refused);
    return false;
  }
  WebParams params;
  params.Set("account", value);
  Send(WebAPI::CheckUseable, std::move(params), [callback = std::move(callback)](Result r) {
    if (!callback) return;
    if (r->success) callback(NameCheck::Free, r);
    else if (r->error == static_cast<int>(ErrorType::ALREADY_EXSITS)) callback(NameCheck::Taken, r);
    else callback(NameCheck::Unknown, r);
  });
  return true;
}

bool UserManager::CheckUsable(const std::string& value, std::function<void(bool)> callback) {
  // Guarded here too, because the three-way version would answer a refusal with Unknown, and the
  // lambda below would then raise a popup of its own and leave the callback uncalled.
  if (!Guard("CheckUsable", false, true)) {
    if (callback) callback(false);
    return false;
  }
  return CheckUsable(value, [this, callback = std::move(callback)](NameCheck answer, Result r) {
    // An undecided answer raises a popup and does not call back, so a false that comes from the
    // server means the name is taken.
    if (answer != NameCheck::Unknown) {
      if (callback) callback(answer == NameCheck::Free);
    } else {
      Pop(r->ioerror() ? PopupType::InvalidNetwork : PopupType::SystemError);
    }
  });
}

// ---- stored login and countdown -------------------------------------------------------

std::shared_ptr<LoginInfo> UserManager::GetLoginInfo() { return __catch ? __catch->GetLoginInfo() : nullptr; }

void UserManager::ClearLoginInfo() {
  if (__catch) __catch->ClearLoginInfo();
}

int UserManager::GetVerifyRemainSeconds(AccountType type) {
  if (!__inited) {
    engine::log::Error("QarnSDK has not been initialized when GetVerifyValidSeconds.");
    return 0;
  }
  return __verify_info.GetVerifyRemainSeconds(type);
}

int UserManager::GetVerifyValidTotalSeconds(AccountType type) {
  if (type == AccountType::Email) return kEmailCodeSeconds;
  if (type == AccountType::Phone) return kPhoneCodeSeconds;
  return kOtherCodeSeconds;
}

// ---- external logins ------------------------------------------------------------------

void UserManager::OnInternalLoginResult(AccountType type, bool success, const std::string& uid,
                                        const std::string& token, const std::string& email,
                                        const std::optional<ProfileFields>& fields) {
  // Must come first: while busy is on, the Guard in Login and Bind would refuse the step that
  // follows.
  SwitchBusy(false, BusyReason::ThirdLogin);
  const ProcessType process = __opreate_info.process;
  if (!success) {
    auto result = std::make_shared<ResultInfo>();
    result->success = false;
    // On failure uid and token carry the error code and message. A cancelled Facebook sign-in
    // passes 1 as uid, which becomes error 1.
    result->error = ErrorCodeOf(uid);
    result->message = token;
    if (process == ProcessType::Login) OnLoginResult.Raise(result);
    else if (process == ProcessType::Bind) OnBindResult.Raise(result);
    else engine::log::Error("QarnSDK.OnInternalLoginResult failed no handler.");
    return;
  }
  if (process == ProcessType::Login) {
    ProfileFields extra;
    // Put ahead of the profile fields because Login keeps the first value of a key, so this e-mail
    // wins over one among them.
    if (!email.empty()) extra.emplace_back("email", email);
    if (fields) {
      for (const auto& field : *fields) extra.push_back(field);
    }
    // The service's user id serves as the account. If Login refuses, that shows as a popup or log,
    // without OnLoginResult.
    Login(type, uid, token, extra);
  } else if (process == ProcessType::Bind) {
    // Bind sends the e-mail as social_email and keeps it, so that OnBindDone can enter it in the
    // stored social record.
    Bind(type, uid, token, email);
  } else {
    engine::log::Error("QarnSDK.OnInternalLoginResult success no handler.");
  }
}

}  // namespace com::qarn::sdk
