/*
 * Sends a pulse of a given length to Android's vibrator service through the Java bridge and plugs
 * it into the game's vibration outlet. The player's switch is checked before any bridge call, and
 * a missing activity, service name or vibrator ends the attempt.
 */
#include "haptics/VibMgr.h"

#include "engine/device/DesktopRuntime.h"
#include "engine/device/JavaBridge.h"
#include "game/DataMgr.h"
#include "game/Outlets.h"

namespace {

class VibrationOutlet final : public outlets::Vibration {
 public:
  void vibrate() override { VibMgr::vibrate(); }
};

}  // namespace

void RegisterHaptics() {
  // Static because the global outlet pointer outlives this call.
  static VibrationOutlet outlet;
  outlets::vibration = &outlet;
}

void VibMgr::vibrate() { vib(20); }
void VibMgr::vibrateLong() { vib(100); }

void VibMgr::vib(std::int64_t time) {
  if (!DataMgr::Instance().userData.vib) return;
  using engine::JavaBridge;
  engine::JavaObjectPtr activity = JavaBridge::AsObject(JavaBridge::GetStatic(engine::kPlayerClassName, "currentActivity"));
  std::optional<std::string> service = JavaBridge::AsString(JavaBridge::GetStatic("android.app.Service", "VIBRATOR_SERVICE"));
  if (!activity || !service) return;
  engine::JavaObjectPtr vibrator = JavaBridge::AsObject(JavaBridge::Call(activity, "getSystemService", {*service}));
  if (!vibrator) return;
  JavaBridge::Call(vibrator, "vibrate", {time});
}
