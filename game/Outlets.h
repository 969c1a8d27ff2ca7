#pragma once
// What the game calls in the folders above it — the revive screen, sound, vibration and ads —
// as small interfaces the game declares and those folders implement (screens/, audio/,
// haptics/, ads/). Each folder's registration at start-up wires its implementation here
// (RegisterScreenTypes wires them all): a registry set once, before the first scene loads, and
// never reset. A call through an outlet nobody wired (a program of the game alone, such as the
// level simulator) does nothing.
#include <string>

namespace outlets {

// The screen manager: the revive screen, opened at the first fall.
class Screens {
 public:
  virtual ~Screens() = default;
  virtual void OpenRevive_View() = 0;
};

// The game's sound player (SoundMgr).
class Sound {
 public:
  virtual ~Sound() = default;
  // One-shot effect "Sound/" + soundName at `volume`, when the sound switch is on.
  virtual void PlaySound_Path(const std::string& soundName, float volume) = 0;
};

// Vibration pulses (VibMgr).
class Vibration {
 public:
  virtual ~Vibration() = default;
  virtual void vibrate() = 0;  // 20 ms
};

// The ad folder: its table manager's Load and its ad manager's Init at the boot, and the ad
// facade's event log.
class Ads {
 public:
  virtual ~Ads() = default;
  virtual void LoadTables() = 0;  // TableManager::Load
  virtual void Init() = 0;        // AdManager::Init
  virtual void LogEvent(const std::string& eventName, const std::string& eventTag, int val) = 0;
};

// The wired implementations (none until a folder wires its own).
inline Screens* screens = nullptr;
inline Sound* sound = nullptr;
inline Vibration* vibration = nullptr;
inline Ads* ads = nullptr;

}  // namespace outlets
