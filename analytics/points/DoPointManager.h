#pragma once
// The game's analytics points: one operation per event the game reports. Which backends
// receive each event, and under which name, is decided by the trace configuration
// "tumblor" that Init hands to the SDK's trace manager.
#include <string>

namespace Orvex::Manager {

class DoPointManager {
 public:
  static DoPointManager& Ince();

  // The boot hand-over (and again whenever the main screen is made): loads the text
  // resource "tumblor" (not cached), applies it to the tracer and sets the device id as the
  // open id, replacing an account's open id set in between. A missing resource is logged by
  // the loader and refused by the tracer; the game goes on.
  void Init();

  // "Level_start" with "level".
  void DoLevelStart(int levelID);
  // "Level_success" with "level".
  void DoLevelSucess(int levelID);
  // "Level<N>_maxcomob" with "maxcomob", for levels 1 to 10 only, and only when `comob`
  // beats the best reported before on this device (kept under the same key in the
  // preference store).
  void DoLevelMaxComob(int levelID, int comob);
  // "Prop1_use" with "level".
  void DoToolShieldUse(int levelID);
  // "Prop2_use" with "level".
  void DoToolRunUse(int levelID);

  // The preference key of a level's best reported hit score.
  static std::string MaxComobKey(int levelID) { return "Level" + std::to_string(levelID) + "_maxcomob"; }
  static constexpr const char* TRACE_CONFIG = "tumblor";

 private:
  DoPointManager() = default;
  void Report(const std::string& key, const char* param, int value);
};

}  // namespace Orvex::Manager
