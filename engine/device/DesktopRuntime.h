#pragma once
// Desktop stand-in for the parts of the phone's Android runtime the game reaches through
// the JavaBridge: the engine's player class with its static "currentActivity", the class
// "android.app.Service" with its "VIBRATOR_SERVICE" name, the activity's
// getSystemService(name) and the vibrator's vibrate(long milliseconds). The desktop has no
// vibrator: vibrations are recorded in VibrationLog, where a front end may listen (to
// shake the view) and tests can look.
#include <cstdint>
#include <functional>
#include <vector>

namespace engine {

// The engine's player class on the phone.
inline constexpr const char* kPlayerClassName = "org.stepfight.engine.PlayerActivity";

class VibrationLog {
 public:
  // Keeps the most recent durations (at most kKept), oldest first.
  static constexpr std::size_t kKept = 64;
  static void Record(std::int64_t milliseconds);
  static std::vector<std::int64_t> Recent();
  // Every vibration since the last Clear.
  static std::size_t Count();
  static void Clear();
  // Called with each recorded duration (an empty function removes it).
  static void SetListener(std::function<void(std::int64_t)> listener);
};

// Registers the player class and "android.app.Service" with the JavaBridge.
void RegisterDesktopRuntime();

}  // namespace engine
