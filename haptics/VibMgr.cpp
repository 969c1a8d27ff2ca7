#include "haptics/VibMgr.h"

#include "engine/device/DesktopRuntime.h"
#include "engine/device/JavaBridge.h"
#include "game/DataMgr.h"

void VibMgr::vibrate() { vib(20); }
void VibMgr::vibrateLong() { vib(100); }

void VibMgr::vib(std::int64_t time) {
  if (!DataMgr::Instance().userData.vib) return;
  using engine::JavaBridge;
  // The names are made once; the lookups themselves are made on every call.
  static const std::string playerClass = engine::kPlayerClassName, activityField = "currentActivity",
                           serviceClass = "android.app.Service", serviceField = "VIBRATOR_SERVICE",
                           getService = "getSystemService", vibrateMethod = "vibrate";
  engine::JavaObjectPtr activity = JavaBridge::AsObject(JavaBridge::GetStatic(playerClass, activityField));
  std::optional<std::string> service = JavaBridge::AsString(JavaBridge::GetStatic(serviceClass, serviceField));
  if (!activity || !service) return;
  engine::JavaObjectPtr vibrator = JavaBridge::AsObject(JavaBridge::Call(activity, getService, {*service}));
  if (!vibrator) return;
  JavaBridge::Call(vibrator, vibrateMethod, {time});
}
