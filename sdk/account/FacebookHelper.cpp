/*
 * Connects the SDK to the current Facebook client for app events, purchases and sign-in. A login
 * runs in steps: Login asks for the read permissions, OnLoginDone either reports a failure or
 * requests e-mail and short name, and OnGraphDone adds profile and token before Report calls the
 * registered handler. The client answers through callbacks that hold only a weak reference to the
 * _alive flag and do nothing once the adapter is destroyed. Construction and each resume also go
 * through LogActivateApp.
 */
#include "sdk/account/FacebookHelper.h"

#include <charconv>

#include "engine/core/EngineState.h"
#include "engine/core/Log.h"
#include "sdk/core/QarnSDK.h"

namespace com::qarn::sdk {
namespace {

FacebookHelper*& InstanceSlot() { return engine::EngineState::Value<FacebookHelper, FacebookHelper*>(); }

// Returns a reference, so the fallback for null params has to be static to outlive the call.
const engine::PartnerParams& TextParams(const TraceParamsPtr& params) {
  static const engine::PartnerParams none;
  return params ? params->Texts() : none;
}

// std::to_chars ignores the locale and writes the shortest text that reads back as the same float,
// so 0.99f becomes 0.99.
std::string FloatText(float value) {
  char buffer[32];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return ec == std::errc() ? std::string(buffer, end) : std::string();
}

std::string RemoveSpaces(std::string text) {
  std::erase(text, ' ');
  return text;
}

// Without a live host this is false, so no session is ended on its account.
bool ThirdForceLogin() {
  QarnSDK* host = QarnSDK::Instance();
  return host && host->GetConfig().ThirdForceLogin;
}

}  // namespace

FacebookHelper::FacebookHelper(QarnSDK& host) {
  InstanceSlot() = this;
  const QarnConfig& config = host.GetConfig();
  engine::FacebookClient::Current().Configure({config.FacebookCollectorUrl, config.CaFile, config.Timeout});
  LogActivateApp();
}

FacebookHelper::~FacebookHelper() {
  *_alive = false;
  // A newer adapter may have taken the slot since; only the current holder may empty it.
  if (InstanceSlot() == this) InstanceSlot() = nullptr;
}

FacebookHelper* FacebookHelper::Instance() { return InstanceSlot(); }

void FacebookHelper::LogActivateApp() {
  engine::FacebookClient& client = engine::FacebookClient::Current();
  if (client.IsInitialized()) {
    client.ActivateApp();
    return;
  }
  // Activation has to wait for initialisation, so it moves into the completion, and OnInited is
  // raised after it.
  client.Init([this, alive = std::weak_ptr<bool>(_alive)] {
    const auto live = alive.lock();
    if (!live || !*live) return;
    engine::FacebookClient::Current().ActivateApp();
    OnInited.Raise();
  });
}

void FacebookHelper::LogEvent(const std::string& p_event_type, const TraceParamsPtr& p_params) {
  TraceBase::LogEvent(p_event_type, p_params);
  engine::FacebookClient::Current().LogAppEvent(GetValue(p_event_type), 1.0f, TextParams(p_params));
}

void FacebookHelper::LogPurchaseEvent(const std::string& p_event_type, float p_amount,
                                      const std::optional<std::string>& p_currency, const TraceParamsPtr& p_params) {
  if (QarnSDK::IsVerboseLog()) {
    engine::log::Info(std::string(QarnSDK::TAG) + ".FB.LogPurchase:" + p_event_type + ", " + FloatText(p_amount) +
                      ", " + p_currency.value_or(""));
  }
  // A missing currency is passed as empty text; the purchase is still sent.
  engine::FacebookClient::Current().LogPurchase(p_amount, p_currency.value_or(""), TextParams(p_params));
}

void FacebookHelper::RegisteOnLoginResult(OnLoginResultHandler handler) {
  if (__login_handler) {
    engine::log::Error("QarnSDK.Facebook RegisteOnLoginReulst is already exists.");
    return;
  }
  __login_handler = std::move(handler);
}

void FacebookHelper::Login() {
  engine::FacebookClient& client = engine::FacebookClient::Current();
  // With ThirdForceLogin a session left from before is ended first, so the sign-in starts from a
  // logged-out client.
  if (client.IsLoggedIn() && ThirdForceLogin()) client.LogOut();
  client.LogInWithReadPermissions(
      {"public_profile", "email"},
      [this, alive = std::weak_ptr<bool>(_alive)](std::shared_ptr<const engine::FacebookLoginResult> result) {
        const auto live = alive.lock();
        if (live && *live) OnLoginDone(std::move(result));
      });
}

// Success is judged by the client's login state, not by the result's fields. A null result is
// handled first because the failure path reads those fields. The code handed over as uid is 0 for
// no result, 1 for a cancelled sign-in and 2 for another failure.
void FacebookHelper::OnLoginDone(std::shared_ptr<const engine::FacebookLoginResult> result) {
  engine::FacebookClient& client = engine::FacebookClient::Current();
  if (!result) {
    engine::log::Info("QarnSDK.Facebook login failed and result is null.");
    Report(false, "0", "unknow error", "", std::nullopt);
    return;
  }
  if (client.IsLoggedIn()) {
    client.GraphRequest("me?fields=email,short_name",
                        [this, alive = std::weak_ptr<bool>(_alive)](const engine::FacebookGraphResult& reply) {
                          const auto live = alive.lock();
                          if (live && *live) OnGraphDone(reply);
                        });
    return;
  }
  engine::log::Info(std::string(QarnSDK::TAG) + ".Facebook login failed: cancel = " +
                    (result->cancelled ? "True" : "False") + ", error = " + result->error +
                    ", raw = " + result->rawResult);
  Report(false, result->cancelled ? "1" : "2", result->error, "", std::nullopt);
}

// The reply only adds e-mail and short name. A missing dictionary or key leaves empty text, and
// the login is still reported as a success.
void FacebookHelper::OnGraphDone(const engine::FacebookGraphResult& reply) {
  std::string email, shortName;
  if (reply.resultDictionary) {
    const auto find = [&](const char* key) -> const std::string* {
      for (const auto& [k, v] : *reply.resultDictionary) {
        if (k == key) return &v;
      }
      return nullptr;
    };
    if (const std::string* v = find("email")) email = *v;
    else engine::log::Info("QarnSDK.FB.email error: the reply has no email");
    if (const std::string* v = find("short_name")) shortName = *v;
    else engine::log::Info("QarnSDK.FB.short_name error: the reply has no short_name");
  }
  engine::log::Info("QarnSDK.Facebook result info: " + shortName + ", " + email);

  engine::FacebookClient& client = engine::FacebookClient::Current();
  // Stays empty when the client has no profile, which the handler can tell apart from a profile
  // with blank fields.
  std::optional<ProfileFields> fields;
  if (const std::optional<engine::FacebookProfile> profile = client.CurrentProfile()) {
    // The middle name joins the first one: Ann and Marie give a first_name of Ann Marie.
    std::string first = profile->firstName;
    if (!profile->middleName.empty()) first += " " + profile->middleName;
    // Without a short name the full name is used with its spaces removed, so Ann Lee becomes
    // AnnLee.
    fields = ProfileFields{{"first_name", first},
                           {"last_name", profile->lastName},
                           {"user_name", shortName.empty() ? RemoveSpaces(profile->name) : shortName}};
  }
  const engine::FacebookAccessToken token = client.CurrentAccessToken().value_or(engine::FacebookAccessToken{});
  // The log gets the token's length, not its text.
  engine::log::Info(std::string(QarnSDK::TAG) + ".Facebook login success: userid = " + token.userId +
                    ", email = " + email + ", token = " + std::to_string(token.tokenString.size()));
  Report(true, token.userId, token.tokenString, email, fields);
}

void FacebookHelper::Report(bool success, const std::string& uid, const std::string& token, const std::string& email,
                            const std::optional<ProfileFields>& fields) {
  if (__login_handler) __login_handler(AccountType::Facebook, success, uid, token, email, fields);
}

void FacebookHelper::OnApplicationQuit() {
  if (engine::FacebookClient::Current().IsLoggedIn() && ThirdForceLogin()) engine::FacebookClient::Current().LogOut();
}

void FacebookHelper::OnApplicationPause(bool pause) {
  // Only a resume activates the app; the pause itself sends nothing.
  if (!pause) LogActivateApp();
}

}  // namespace com::qarn::sdk
