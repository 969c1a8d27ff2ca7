/*
 * Lets an Android vibration call run its full chain on the desktop: the player class gives an
 * activity, the activity gives a vibrator, and vibrate ends in VibrationLog::Record. The log lives
 * in EngineState and passes each duration to at most one listener. RegisterDesktopRuntime adds the
 * classes that callers start from.
 */
#include "engine/device/DesktopRuntime.h"
#include "engine/core/EngineState.h"

#include <deque>
#include <memory>
#include <string>
#include <variant>

#include "engine/core/Log.h"
#include "engine/device/JavaBridge.h"

namespace engine {

namespace {

// Used at both ends, as the published VIBRATOR_SERVICE value and in the getSystemService
// comparison, so the two cannot drift apart.
constexpr const char* kVibratorService = "vibrator";

// The list is bounded but the count is not: after 70 vibrations the list holds the last 64 and the
// count is 70.
struct VibrationState {
  std::deque<std::int64_t> recent;
  std::size_t count = 0;
  std::function<void(std::int64_t)> listener;
};

VibrationState& Vibrations() { return EngineState::Part<VibrationState>(); }

class DesktopVibrator : public JavaObject {
 public:
  bool HasMethod(const std::string& method) const override { return method == "vibrate"; }
  // The method name is ignored, as HasMethod accepts only one. None is also the normal result,
  // because vibrate returns nothing.
  std::optional<JavaValue> Call(const std::string&, const JavaArgs& args) override {
    if (args.size() != 1 || !std::holds_alternative<std::int64_t>(args[0])) {
      log::Warning("Vibrator.vibrate: expects one long argument");
      return std::nullopt;
    }
    VibrationLog::Record(std::get<std::int64_t>(args[0]));
    return std::nullopt;
  }
};

class DesktopActivity : public JavaObject {
 public:
  bool HasMethod(const std::string& method) const override { return method == "getSystemService"; }
  std::optional<JavaValue> Call(const std::string&, const JavaArgs& args) override {
    // The order of the tests matters: args[0] needs an element, and std::get throws on another
    // type.
    const bool vibrator = args.size() == 1 && std::holds_alternative<std::string>(args[0]) &&
                          std::get<std::string>(args[0]) == kVibratorService;
    if (!vibrator) return std::nullopt;  // no other service on the desktop
    return JavaValue(vibrator_);
  }

 private:
  // Made once per activity, so repeated getSystemService calls give the same vibrator.
  JavaObjectPtr vibrator_ = std::make_shared<DesktopVibrator>();
};

}  // namespace

void VibrationLog::Record(std::int64_t milliseconds) {
  VibrationState& state = Vibrations();
  state.recent.push_back(milliseconds);
  if (state.recent.size() > kKept) state.recent.pop_front();
  ++state.count;
  // Called after the log is updated, so a listener that reads Recent or Count sees this vibration.
  // The copy keeps the running function alive if it calls SetListener.
  if (state.listener) {
    auto listener = state.listener;  // it may replace itself
    listener(milliseconds);
  }
}

std::vector<std::int64_t> VibrationLog::Recent() {
  const VibrationState& state = Vibrations();
  return {state.recent.begin(), state.recent.end()};
}

std::size_t VibrationLog::Count() { return Vibrations().count; }

void VibrationLog::Clear() {
  // The listener stays installed; only the records go.
  Vibrations().recent.clear();
  Vibrations().count = 0;
}

void VibrationLog::SetListener(std::function<void(std::int64_t)> listener) {
  Vibrations().listener = std::move(listener);
}

void RegisterDesktopRuntime() {
  auto player = std::make_shared<JavaMethodTable>();
  player->DefineStatic("currentActivity", JavaObjectPtr(std::make_shared<DesktopActivity>()));
  JavaBridge::RegisterClass(kPlayerClassName, player);
  auto service = std::make_shared<JavaMethodTable>();
  service->DefineStatic("VIBRATOR_SERVICE", std::string(kVibratorService));
  JavaBridge::RegisterClass("android.app.Service", service);
}

}  // namespace engine
