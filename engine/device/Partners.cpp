/*
 * Holds the current Firebase, Adjust and Facebook clients and implements the desktop versions,
 * which forward what they are given to a configured collector. Each interface's Current and
 * SetCurrent go through a Slot that builds a desktop client on first use. Events are turned into
 * JSON or form text and handed to PostTo, which sends them without waiting and reports failures by
 * partner name. With an empty collector address nothing is sent, so Configure has to come before
 * the events that matter, and Adjust needs a successful Start as well.
 */
#include "engine/device/Partners.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <mutex>
#include <utility>

#include "engine/core/EngineState.h"
#include "engine/core/Log.h"
#include "engine/net/HttpClient.h"
#include "engine/net/ServiceWatch.h"

namespace engine {
namespace {

// The process-wide current client. Reads (every event on the game thread) are one atomic
// load; installing a client takes the lock. As before, a reference from Current() stays good
// until the next SetCurrent replaces that client: clients are installed at boot (tests swap
// them between cases), never while another thread reports through them.
template <class Interface, class Desktop>
class Slot {
 public:
  // The lock-free read serves every call once a client exists. Otherwise current_ is tested again
  // under the lock, because another thread may have built the client while this one waited.
  Interface& Get() {
    if (Interface* client = fast_.load(std::memory_order_acquire)) return *client;
    std::lock_guard lock(mutex_);
    if (!current_) {
      current_ = std::make_shared<Desktop>();
      // Published after construction with release, pairing with the acquire load above, so a
      // thread that sees the pointer also sees a finished client.
      fast_.store(current_.get(), std::memory_order_release);
    }
    return *current_;
  }
  void Set(std::shared_ptr<Interface> client) {
    // Declared before the lock so that it is destroyed after the unlock: if this was the last
    // reference, the old client's destructor runs without the mutex held.
    std::shared_ptr<Interface> previous;
    std::lock_guard lock(mutex_);
    previous = std::exchange(current_, std::move(client));
    // A null client clears the fast pointer as well, so the next Get builds a new desktop client.
    // That one starts with an empty endpoint and must be configured again.
    fast_.store(current_.get(), std::memory_order_release);
  }

 private:
  std::mutex mutex_;
  std::shared_ptr<Interface> current_;
  // Mirrors current_.get() and owns nothing; both must change together under the mutex.
  std::atomic<Interface*> fast_{nullptr};
};

struct PartnerSlots {
  Slot<FirebaseClient, DesktopFirebaseClient> firebase;
  Slot<AdjustClient, DesktopAdjustClient> adjust;
  Slot<FacebookClient, DesktopFacebookClient> facebook;
};
Slot<FirebaseClient, DesktopFirebaseClient>& FirebaseSlot() { return EngineState::Part<PartnerSlots>().firebase; }
Slot<AdjustClient, DesktopAdjustClient>& AdjustSlot() { return EngineState::Part<PartnerSlots>().adjust; }
Slot<FacebookClient, DesktopFacebookClient>& FacebookSlot() { return EngineState::Part<PartnerSlots>().facebook; }

// The collector of one partner, watched for outages: a collector that cannot be reached is
// said once until it answers again.
struct CollectorWatches {
  // Each watch is held by pointer, so references returned by CollectorWatch stay good when the
  // vector grows.
  std::vector<std::pair<std::string, std::unique_ptr<ServiceWatch>>> list;
};
ServiceWatch& CollectorWatch(const std::string& partner) {
  auto& watches = EngineState::Part<CollectorWatches>().list;
  for (auto& [name, watch] : watches) {
    if (name == partner) return *watch;
  }
  watches.emplace_back(partner, std::make_unique<ServiceWatch>("", partner + " collector", "events dropped"));
  return *watches.back().second;
}

// Fire-and-forget post; a failure is a warning naming the partner, never the body; a
// collector out of reach is said once per outage.
void PostTo(const char* partner, const PartnerEndpoint& endpoint, std::string body, std::string contentType) {
  HttpRequestSpec spec;
  spec.method = HttpMethod::Post;
  spec.url = endpoint.collectorUrl;
  spec.body = std::move(body);
  spec.contentType = std::move(contentType);
  spec.timeoutSeconds = endpoint.timeoutSeconds;
  spec.caFile = endpoint.caFile;
  const std::string name = partner;
  // The callback captures only the name and no client, so replacing the client while a post is
  // under way does not affect it.
  HttpClient::Instance().Send(std::move(spec), [name](const HttpRequest& request) {
    const HttpResult& r = request.Result();
    ServiceWatch& watch = CollectorWatch(name);
    // No reply at all goes to the watch alone, without a warning per post.
    if (r.transportError) {
      watch.Failed(request.Spec().url, r.peerNotTrusted);
      return;
    }
    // An HTTP error still proves the collector reachable, so the outage ends first and the refused
    // post is then logged by itself.
    watch.Answered(request.Spec().url);
    if (r.httpError) log::Warning(name + " collector: post failed: " + r.error);
  });
}

std::string Form(const PartnerParams& fields) {
  FormFields form;
  for (const auto& [k, v] : fields) form.Add(k, v);
  return form.Text();
}

}  // namespace

const char* FirebaseDependencyStatusName(FirebaseDependencyStatus status) {
  switch (status) {
    case FirebaseDependencyStatus::Available: return "Available";
    case FirebaseDependencyStatus::UnavailableDisabled: return "UnavailableDisabled";
    case FirebaseDependencyStatus::UnavailableInvalid: return "UnavailableInvalid";
    case FirebaseDependencyStatus::UnavailableMissing: return "UnavailableMissing";
    case FirebaseDependencyStatus::UnavailablePermission: return "UnavailablePermission";
    case FirebaseDependencyStatus::UnavailableUpdaterequired: return "UnavailableUpdaterequired";
    case FirebaseDependencyStatus::UnavailableUpdating: return "UnavailableUpdating";
    case FirebaseDependencyStatus::UnavailableOther: return "UnavailableOther";
  }
  // Reached only by a value outside the enumeration. The switch has no default, so compilers can
  // point out a newly added status.
  return "UnavailableOther";
}

FirebaseClient& FirebaseClient::Current() { return FirebaseSlot().Get(); }
void FirebaseClient::SetCurrent(std::shared_ptr<FirebaseClient> client) { FirebaseSlot().Set(std::move(client)); }
AdjustClient& AdjustClient::Current() { return AdjustSlot().Get(); }
void AdjustClient::SetCurrent(std::shared_ptr<AdjustClient> client) { AdjustSlot().Set(std::move(client)); }
FacebookClient& FacebookClient::Current() { return FacebookSlot().Get(); }
void FacebookClient::SetCurrent(std::shared_ptr<FacebookClient> client) { FacebookSlot().Set(std::move(client)); }

// ---- Firebase --------------------------------------------------------------------------

void DesktopFirebaseClient::CheckAndFixDependenciesAsync(std::function<void(FirebaseDependencyStatus)> done) {
  if (endpoint_.collectorUrl.empty()) {
    // Without a collector the callback runs before this method returns; callers must be ready for
    // that as well as for a later answer.
    if (done) done(FirebaseDependencyStatus::UnavailableMissing);
    return;
  }
  HttpRequestSpec spec;
  // The suffix is appended as is: an address ending in "/collect" is asked at "/collect/status".
  spec.url = endpoint_.collectorUrl + "/status";
  spec.timeoutSeconds = endpoint_.timeoutSeconds;
  spec.caFile = endpoint_.caFile;
  // Captures the callback but not this, so the reply can arrive after the client has been
  // replaced.
  HttpClient::Instance().Send(std::move(spec), [done = std::move(done)](const HttpRequest& request) {
    const HttpResult& r = request.Result();
    FirebaseDependencyStatus status = FirebaseDependencyStatus::UnavailableOther;
    if (!r.transportError && !r.httpError) {
      // With exceptions turned off, malformed text parses to a discarded value, which fails
      // is_object() and leaves the status at UnavailableOther. An object without the key counts as
      // not available.
      const auto j = nlohmann::json::parse(r.body, nullptr, false);
      if (j.is_object() && j.value("available", false)) status = FirebaseDependencyStatus::Available;
    }
    if (done) done(status);
  });
}

void DesktopFirebaseClient::LogEvent(const std::string& name, const PartnerParams& params) {
  if (endpoint_.collectorUrl.empty()) return;
  nlohmann::ordered_json body;
  body["name"] = name;
  // Created up front so that an event without parameters sends an empty object and not a missing
  // member.
  body["params"] = nlohmann::ordered_json::object();
  // A repeated key keeps its last value: a=1 followed by a=2 posts only "2". Values are sent as
  // JSON strings, numbers included.
  for (const auto& [k, v] : params) body["params"][k] = v;
  // The replace handler substitutes invalid UTF-8 in names or values; the default handler would
  // throw out of LogEvent.
  PostTo("Firebase", endpoint_, body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace),
         "application/json");
}

// ---- Adjust ----------------------------------------------------------------------------

void DesktopAdjustClient::Start(const AdjustConfig& config) {
  // A refused start leaves the settings of an earlier successful one in force.
  if (config.appToken.empty()) {
    log::Warning("Adjust: no app token, the client does not start.");
    return;
  }
  started_ = config;
}

void DesktopAdjustClient::TrackEvent(const AdjustEvent& event) {
  // Checked before the collector, so an event sent too early is warned about even when there is
  // nowhere to post.
  if (!started_) {
    log::Warning("Adjust: event " + event.eventToken + " before the client started, dropped.");
    return;
  }
  if (endpoint_.collectorUrl.empty()) return;
  PartnerParams fields{{"app_token", started_->appToken},
                       {"environment", started_->environment == AdjustEnvironment::Production ? "production" : "sandbox"},
                       {"event_token", event.eventToken}};
  // Appended after the fixed fields, so a callback parameter named like one of them adds a second
  // entry and does not replace it.
  fields.insert(fields.end(), event.callbackParameters.begin(), event.callbackParameters.end());
  PostTo("Adjust", endpoint_, Form(fields), "application/x-www-form-urlencoded");
}

// ---- Facebook --------------------------------------------------------------------------

void DesktopFacebookClient::Init(std::function<void()> done) {
  // Set before the callback, which may already ask IsInitialized().
  initialized_ = true;
  if (done) done();
}

void DesktopFacebookClient::Post(const PartnerParams& fields) {
  // ActivateApp relies on this check; the two event methods test earlier only to avoid building
  // fields.
  if (endpoint_.collectorUrl.empty()) return;
  PostTo("Facebook", endpoint_, Form(fields), "application/x-www-form-urlencoded");
}

void DesktopFacebookClient::ActivateApp() { Post({{"kind", "activate_app"}}); }

void DesktopFacebookClient::LogInWithReadPermissions(
    const std::vector<std::string>&, std::function<void(std::shared_ptr<const FacebookLoginResult>)> done) {
  auto result = std::make_shared<FacebookLoginResult>();
  result->cancelled = false;
  result->error = kDesktopLoginError;
  // Joined without JSON escaping, which holds only while kDesktopLoginError contains no quotes,
  // backslashes or control characters.
  result->rawResult = "{\"error\":\"" + std::string(kDesktopLoginError) + "\"}";
  if (done) done(result);
}

void DesktopFacebookClient::GraphRequest(const std::string&, std::function<void(const FacebookGraphResult&)> done) {
  FacebookGraphResult result;
  // resultDictionary stays unset, which marks the request as failed.
  result.error = "no Facebook user on the desktop";
  if (done) done(result);
}

void DesktopFacebookClient::LogAppEvent(const std::string& name, std::optional<float> valueToSum,
                                        const PartnerParams& params) {
  if (endpoint_.collectorUrl.empty()) return;  // nowhere to post: nothing to build
  PartnerParams fields{{"kind", "app_event"}, {"name", name}};
  // Tests for presence, not for zero: a value of 0 is posted as "0.000000", while no value leaves
  // the field out.
  if (valueToSum) fields.emplace_back("value_to_sum", std::to_string(*valueToSum));
  fields.insert(fields.end(), params.begin(), params.end());
  Post(fields);
}

void DesktopFacebookClient::LogPurchase(float amount, const std::string& currency, const PartnerParams& params) {
  if (endpoint_.collectorUrl.empty()) return;
  // std::to_string writes six decimals, so an amount of 2.5 is posted as "2.500000".
  PartnerParams fields{{"kind", "purchase"}, {"amount", std::to_string(amount)}, {"currency", currency}};
  fields.insert(fields.end(), params.begin(), params.end());
  Post(fields);
}

}  // namespace engine
