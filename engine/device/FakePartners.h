/*
 * Keeps three in-memory partner clients whose public fields serve as both script and record: a
 * test fills the script fields before the code under test runs and reads the recorded lists
 * afterwards. Callbacks run inside the call that received them, unless the fake is scripted to
 * hold them; the test then releases them through CompleteCheck or pendingInit. The aliases at the
 * end reuse ScopedFake, so a fresh fake sits in the partner's slot for one scope and a null client
 * is installed when it ends. Nothing here takes a lock.
 */
#pragma once
// Scriptable partner clients for tests: they record what they are handed and answer as
// scripted. Install with ScopedFakeFirebase / ScopedFakeAdjust / ScopedFakeFacebook.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/device/FakeDevice.h"
#include "engine/device/Partners.h"

namespace engine {

class FakeFirebaseClient : public FirebaseClient {
 public:
  struct Event {
    std::string name;
    std::optional<PartnerParams> params;  // none: logged without parameters
  };
  // The dependency check answers when the test calls CompleteCheck (or at once when set).
  std::optional<FirebaseDependencyStatus> answerAtOnce;
  // Holds one callback. A second check made before CompleteCheck replaces the first callback,
  // which then never runs.
  std::function<void(FirebaseDependencyStatus)> pendingCheck;
  std::vector<Event> events;

  void CheckAndFixDependenciesAsync(std::function<void(FirebaseDependencyStatus)> done) override {
    if (answerAtOnce) done(*answerAtOnce);
    else pendingCheck = std::move(done);
  }
  void CompleteCheck(FirebaseDependencyStatus status) {
    // The slot is emptied before the callback runs, so a callback that starts another check can
    // store a new one here without losing it. A CompleteCheck with nothing pending does nothing.
    if (auto done = std::exchange(pendingCheck, nullptr)) done(status);
  }
  // Recording none, not an empty list, lets a test tell this overload from the one called with no
  // entries.
  void LogEvent(const std::string& name) override { events.push_back({name, std::nullopt}); }
  void LogEvent(const std::string& name, const PartnerParams& params) override { events.push_back({name, params}); }
};

class FakeAdjustClient : public AdjustClient {
 public:
  std::vector<AdjustConfig> starts;
  std::vector<AdjustEvent> events;
  void Start(const AdjustConfig& config) override { starts.push_back(config); }
  void TrackEvent(const AdjustEvent& event) override { events.push_back(event); }
};

class FakeFacebookClient : public FacebookClient {
 public:
  struct AppEvent {
    std::string name;
    std::optional<float> valueToSum;
    PartnerParams params;
  };
  struct Purchase {
    float amount;
    std::string currency;
    PartnerParams params;
  };

  // Script.
  bool initialized = false;
  // When false, Init counts the call but leaves `initialized` alone until the test runs
  // pendingInit.
  bool initAnswers = true;  // Init completes at once
  bool loggedIn = false;
  // What a login gives: a result, or nullptr for none at all; `loginSucceeds` logs the user in.
  std::shared_ptr<const FacebookLoginResult> loginResult = std::make_shared<FacebookLoginResult>();
  // Has no effect when loginResult is null. False leaves loggedIn as it was; it does not log
  // anyone out.
  bool loginSucceeds = true;
  FacebookGraphResult graphResult;
  std::optional<FacebookProfile> profile;
  std::optional<FacebookAccessToken> accessToken;

  // Record.
  int initCalls = 0, activations = 0, logOuts = 0;
  std::vector<std::vector<std::string>> loginPermissions;
  std::vector<std::string> graphPaths;
  std::vector<AppEvent> appEvents;
  std::vector<Purchase> purchases;
  std::function<void()> pendingInit;

  bool IsInitialized() const override { return initialized; }
  void Init(std::function<void()> done) override {
    ++initCalls;
    if (initAnswers) {
      initialized = true;
      if (done) done();
    } else {
      // The closure captures this fake, so it must run while the fake is alive. It sets the flag
      // before calling done, as the immediate path does, so the callback already sees
      // IsInitialized() as true.
      pendingInit = [this, done = std::move(done)] {
        initialized = true;
        if (done) done();
      };
    }
  }
  void ActivateApp() override { ++activations; }
  bool IsLoggedIn() const override { return loggedIn; }
  void LogOut() override {
    ++logOuts;
    loggedIn = false;
  }
  void LogInWithReadPermissions(const std::vector<std::string>& permissions,
                                std::function<void(std::shared_ptr<const FacebookLoginResult>)> done) override {
    loginPermissions.push_back(permissions);
    // Updated before done runs, so the callback sees the new login state.
    if (loginResult && loginSucceeds) loggedIn = true;
    if (done) done(loginResult);
  }
  void GraphRequest(const std::string& path, std::function<void(const FacebookGraphResult&)> done) override {
    graphPaths.push_back(path);
    if (done) done(graphResult);
  }
  std::optional<FacebookProfile> CurrentProfile() const override { return profile; }
  std::optional<FacebookAccessToken> CurrentAccessToken() const override { return accessToken; }
  void LogAppEvent(const std::string& name, std::optional<float> valueToSum, const PartnerParams& params) override {
    appEvents.push_back({name, valueToSum, params});
  }
  void LogPurchase(float amount, const std::string& currency, const PartnerParams& params) override {
    purchases.push_back({amount, currency, params});
  }
};

namespace fake_detail {
// ScopedFake needs a function taking a shared_ptr to the fake type itself, while SetCurrent takes
// one to the interface. These wrappers make that conversion.
inline void InstallFirebase(std::shared_ptr<FakeFirebaseClient> c) { FirebaseClient::SetCurrent(std::move(c)); }
inline void InstallAdjust(std::shared_ptr<FakeAdjustClient> c) { AdjustClient::SetCurrent(std::move(c)); }
inline void InstallFacebook(std::shared_ptr<FakeFacebookClient> c) { FacebookClient::SetCurrent(std::move(c)); }
}  // namespace fake_detail

using ScopedFakeFirebase = ScopedFake<FakeFirebaseClient, &fake_detail::InstallFirebase>;
using ScopedFakeAdjust = ScopedFake<FakeAdjustClient, &fake_detail::InstallAdjust>;
using ScopedFakeFacebook = ScopedFake<FakeFacebookClient, &fake_detail::InstallFacebook>;

}  // namespace engine
