#pragma once
// Vibration pulses through the phone's vibrator, obeying the game's vibration switch.
#include <cstdint>

class VibMgr {
 public:
  static void vibrate();              // 20 ms
  static void vibrateLong();          // 100 ms
  static void vib(std::int64_t time); // `time` ms
};
