// The SDK's marked service classes (HoldOnInitAttribute), in the order the host creates them.
#include <memory>

#include "analytics/AdjustHelper.h"
#include "analytics/FirebaseHelper.h"
#include "analytics/QarnTraceHelper.h"
#include "engine/core/EngineState.h"
#include "sdk/account/FacebookHelper.h"
#include "sdk/core/HoldOnInitAttribute.h"

namespace com::qarn::sdk {
namespace {

// Pairs a name with a factory for T. Nothing is constructed until the host calls create, and T
// needs a constructor that accepts the host.
template <class T>
HoldOnInitClass Marked(const char* name) {
  return {name, [](QarnSDK& host) -> std::shared_ptr<HoldOnInitAttribute> { return std::make_shared<T>(host); }};
}

struct MarkedClasses {
  std::function<std::vector<HoldOnInitClass>()> replacement;
};
std::function<std::vector<HoldOnInitClass>()>& Override() { return engine::EngineState::Part<MarkedClasses>().replacement; }

}  // namespace

std::vector<HoldOnInitClass> HoldOnInitClasses() {
  // Only an empty function restores the built-in list; a replacement that returns no classes still
  // counts, and the host then gets none.
  if (Override()) return Override()();
  // The order here is the creation order.
  return {Marked<FacebookHelper>("FacebookHelper"), Marked<FirebaseHelper>("FirebaseHelper"),
          Marked<AdjustHelper>("AdjustHelper"), Marked<QarnTraceHelper>("QarnTraceHelper")};
}

void SetHoldOnInitClasses(std::function<std::vector<HoldOnInitClass>()> classes) {
  Override() = std::move(classes);
}

}  // namespace com::qarn::sdk
