#pragma once
// The player's progress record, kept in the device's preference store.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Every preference key of the game side, with its default where the game reads one.
namespace PrefKeys {
// Read (and then set to 1) when the progress record loads.
inline constexpr const char* IsFisrtEnterGame = "IsFisrtEnterGame";
inline constexpr const char* MaxLevel = "MaxLevel";              // int, default 1
inline constexpr const char* Sound = "Sound";                    // int 1 or 0, default 1
inline constexpr const char* Vib = "Vib";                        // int 1 or 0, default 1
inline constexpr const char* Gold = "Gold";                      // decimal text, default "0"
inline constexpr const char* Tool_run = "Tool_run";              // int, default 3
inline constexpr const char* Tool_shield = "Tool_shield";        // int, default 3
inline constexpr const char* inf_maxScore = "inf_maxScore";      // int, default 0
// Seconds per step of a level, "PassSpeed_" + level in decimal; float, default PassSpeedDefault.
inline constexpr const char* PassSpeed_ = "PassSpeed_";
inline constexpr float PassSpeedDefault = 1.0f;
// Tutorials still to show while 0 (int 0 or 1, default 0).
inline constexpr const char* NewUser_Fight = "NewUser_Fight";
inline constexpr const char* NewUser_Jump = "NewUser_Jump";
inline constexpr const char* NewUser_Tools = "NewUser_Tools";
// Cursor into MapConfig::rewardGold_p (int, default 0).
inline constexpr const char* result_reward_p = "result_reward_p";
// Read by the main screen (int, default 0); nothing in the game writes them.
inline constexpr const char* IsFromCasualGameMaterial = "IsFromCasualGameMaterial";
inline constexpr const char* IsCasualGameGuidanceFinish = "IsCasualGameGuidanceFinish";
// Where a "Gold" text that is not a whole number is kept, so that the next gold save
// does not overwrite the only copy.
inline constexpr const char* Gold_unparsed = "Gold_unparsed";

inline std::string PassSpeed(int level) { return std::string(PassSpeed_) + std::to_string(level); }
}  // namespace PrefKeys

class UserData {
 public:
  int maxLevel = 0;
  bool sound = true;
  bool vib = true;
  std::int64_t gold = 0;
  int tool_run = 0;
  int tool_shield = 0;
  int inf_maxScore = 0;
  bool IsFirstEnterGame = false;

  // Loads every field from the preference store (and marks the game as entered).
  void Init();
  void SaveLevel() const;
  // Writes "Gold" as decimal text.
  void SaveGold() const;
  // Writes both tool stocks.
  void SaveTools() const;
  void SaveInfMaxScore() const;

  // A stored gold text as a whole number (surrounding blanks and a leading + or - allowed);
  // none when the text is not a 64-bit decimal integer.
  [[nodiscard]] static std::optional<std::int64_t> ParseGold(std::string_view text);
};
