#pragma once
// The partner analytics clients the SDK reports through, by the roles it needs of them:
// Firebase Analytics, Adjust and Facebook. Each is an interface with a process-wide current
// client (the desktop one unless replaced); tests install the scriptable fakes of
// engine/device/FakePartners.h.
//
// The desktop has none of the vendors' libraries. Its clients are honest: when configured
// with a collector address (a local dev server) they post what they are handed there, as
// JSON or a form; without one, the Firebase dependency check reports the library missing,
// Adjust refuses to start without an app token, Facebook's app events go nowhere, and a
// Facebook login answers that it is not available on the desktop.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Component.h"

namespace engine {

// Text parameters in the order given.
using PartnerParams = std::vector<std::pair<std::string, std::string>>;

// Where a desktop client posts (empty: nowhere) and the trust it uses for TLS.
struct PartnerEndpoint {
  std::string collectorUrl;
  std::string caFile;
  int timeoutSeconds = 30;
};

// ---- Firebase Analytics --------------------------------------------------------------

enum class FirebaseDependencyStatus {
  Available,
  UnavailableDisabled,
  UnavailableInvalid,
  UnavailableMissing,
  UnavailablePermission,
  UnavailableUpdaterequired,
  UnavailableUpdating,
  UnavailableOther,
};
const char* FirebaseDependencyStatusName(FirebaseDependencyStatus status);

class FirebaseClient {
 public:
  virtual ~FirebaseClient() = default;
  // Where to send (desktop); the phone's library reads its own settings and ignores this.
  virtual void Configure(const PartnerEndpoint& endpoint) { (void)endpoint; }
  // Starts the dependency check; `done` runs once with the status, possibly on another thread.
  virtual void CheckAndFixDependenciesAsync(std::function<void(FirebaseDependencyStatus)> done) = 0;
  virtual void LogEvent(const std::string& name) = 0;
  virtual void LogEvent(const std::string& name, const PartnerParams& params) = 0;

  static FirebaseClient& Current();
  // nullptr restores the desktop client.
  static void SetCurrent(std::shared_ptr<FirebaseClient> client);
};

// Posts {"name": ..., "params": {...}} to the collector address. Its dependency check asks
// the collector's "/status" (available when it answers {"available": true}); without a
// collector it reports UnavailableMissing.
class DesktopFirebaseClient : public FirebaseClient {
 public:
  void Configure(const PartnerEndpoint& endpoint) override { endpoint_ = endpoint; }
  void CheckAndFixDependenciesAsync(std::function<void(FirebaseDependencyStatus)> done) override;
  void LogEvent(const std::string& name) override { LogEvent(name, {}); }
  void LogEvent(const std::string& name, const PartnerParams& params) override;

 private:
  PartnerEndpoint endpoint_;
};

// ---- Adjust --------------------------------------------------------------------------

enum class AdjustEnvironment { Sandbox, Production };
enum class AdjustLogLevel { Verbose, Debug, Info, Warn, Error, Assert, Suppress };

struct AdjustConfig {
  std::string appToken;
  AdjustEnvironment environment = AdjustEnvironment::Sandbox;
  bool allowSuppressLogLevel = false;
  AdjustLogLevel logLevel = AdjustLogLevel::Info;
  bool sendInBackground = false;
  bool eventBufferingEnabled = false;
  bool launchDeferredDeeplink = true;
};

struct AdjustEvent {
  explicit AdjustEvent(std::string token) : eventToken(std::move(token)) {}
  void addCallbackParameter(std::string key, std::string value) {
    callbackParameters.emplace_back(std::move(key), std::move(value));
  }
  std::string eventToken;
  PartnerParams callbackParameters;
};

// The Adjust client's component on a scene object; its settings are the library's defaults.
class AdjustComponent : public Component {
 public:
  const char* TypeName() const override { return "Adjust"; }
  AdjustEnvironment environment = AdjustEnvironment::Sandbox;
  AdjustLogLevel logLevel = AdjustLogLevel::Info;
  bool sendInBackground = false;
  bool eventBuffering = false;
  bool launchDeferredDeeplink = true;
};

class AdjustClient {
 public:
  virtual ~AdjustClient() = default;
  virtual void Configure(const PartnerEndpoint& endpoint) { (void)endpoint; }
  virtual void Start(const AdjustConfig& config) = 0;
  virtual void TrackEvent(const AdjustEvent& event) = 0;

  static AdjustClient& Current();
  static void SetCurrent(std::shared_ptr<AdjustClient> client);
};

// Start without an app token is refused with a warning; events before a start are dropped
// with a warning. Tracked events go to the collector as a form: app_token, environment,
// event_token, then the callback parameters.
class DesktopAdjustClient : public AdjustClient {
 public:
  void Configure(const PartnerEndpoint& endpoint) override { endpoint_ = endpoint; }
  void Start(const AdjustConfig& config) override;
  void TrackEvent(const AdjustEvent& event) override;

 private:
  PartnerEndpoint endpoint_;
  std::optional<AdjustConfig> started_;
};

// ---- Facebook ------------------------------------------------------------------------

struct FacebookLoginResult {
  bool cancelled = false;
  std::string error;
  std::string rawResult;
};

struct FacebookGraphResult {
  std::string error;
  // The reply's members as text; none when the request failed.
  std::optional<std::vector<std::pair<std::string, std::string>>> resultDictionary;
};

struct FacebookProfile {
  std::string firstName, middleName, lastName, name;
};

struct FacebookAccessToken {
  std::string userId;
  std::string tokenString;
};

class FacebookClient {
 public:
  virtual ~FacebookClient() = default;
  virtual void Configure(const PartnerEndpoint& endpoint) { (void)endpoint; }
  virtual bool IsInitialized() const = 0;
  virtual void Init(std::function<void()> done) = 0;
  virtual void ActivateApp() = 0;
  virtual bool IsLoggedIn() const = 0;
  virtual void LogOut() = 0;
  // `done` gets nullptr when the library gives no result at all.
  virtual void LogInWithReadPermissions(const std::vector<std::string>& permissions,
                                        std::function<void(std::shared_ptr<const FacebookLoginResult>)> done) = 0;
  virtual void GraphRequest(const std::string& path, std::function<void(const FacebookGraphResult&)> done) = 0;
  virtual std::optional<FacebookProfile> CurrentProfile() const = 0;
  virtual std::optional<FacebookAccessToken> CurrentAccessToken() const = 0;
  virtual void LogAppEvent(const std::string& name, std::optional<float> valueToSum, const PartnerParams& params) = 0;
  virtual void LogPurchase(float amount, const std::string& currency, const PartnerParams& params) = 0;

  static FacebookClient& Current();
  static void SetCurrent(std::shared_ptr<FacebookClient> client);
};

// Initialises at once (there is nothing to load). Activation, app events and purchases go
// to the collector as forms with "kind" activate_app, app_event or purchase. A login
// answers at once with a failed, not cancelled, result: kDesktopLoginError.
class DesktopFacebookClient : public FacebookClient {
 public:
  static constexpr const char* kDesktopLoginError = "Facebook login is not available on the desktop";

  void Configure(const PartnerEndpoint& endpoint) override { endpoint_ = endpoint; }
  bool IsInitialized() const override { return initialized_; }
  void Init(std::function<void()> done) override;
  void ActivateApp() override;
  bool IsLoggedIn() const override { return false; }
  void LogOut() override {}
  void LogInWithReadPermissions(const std::vector<std::string>& permissions,
                                std::function<void(std::shared_ptr<const FacebookLoginResult>)> done) override;
  void GraphRequest(const std::string& path, std::function<void(const FacebookGraphResult&)> done) override;
  std::optional<FacebookProfile> CurrentProfile() const override { return std::nullopt; }
  std::optional<FacebookAccessToken> CurrentAccessToken() const override { return std::nullopt; }
  void LogAppEvent(const std::string& name, std::optional<float> valueToSum, const PartnerParams& params) override;
  void LogPurchase(float amount, const std::string& currency, const PartnerParams& params) override;

 private:
  void Post(const PartnerParams& fields);
  PartnerEndpoint endpoint_;
  bool initialized_ = false;
};

}  // namespace engine
