#include "haptics/VibMgr.h"

// The pulse through the bridge's vibrator is filled in with the game's vibration.
void VibMgr::vibrate() { vib(20); }
void VibMgr::vibrateLong() { vib(100); }
void VibMgr::vib(std::int64_t) {}
