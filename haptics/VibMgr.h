#pragma once
// Vibration pulses through the phone's vibrator service, reached through the Java bridge
// (the desktop records them in engine::VibrationLog). Obeys the game's vibration switch
// (UserData::vib): with it off no bridge call is made. Every call looks the activity and the
// service up anew. A failing bridge call is logged by the bridge; nothing else happens.
#include <cstdint>

class VibMgr {
 public:
  static void vibrate();              // 20 ms
  static void vibrateLong();          // 100 ms
  static void vib(std::int64_t time); // `time` ms
};

// Wires VibMgr as the game's vibration outlet (game/Outlets.h). Idempotent.
void RegisterHaptics();
