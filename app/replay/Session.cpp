/*
 * Chooses how a session is recorded and carries a simulator session's options into the replay
 * header and back. The recorder takes a finished header, so the settings are completed before it
 * is built. The JSON keys tie the two conversions together and have to change in both.
 */
#include "app/replay/Session.h"

#include "app/desktop/DesktopSettings.h"
#include "engine/core/Log.h"
#include "engine/store/Prefs.h"

namespace stepfight::replay {

std::unique_ptr<Recorder> StartRecording(const std::string& mode, const std::filesystem::path& file,
                                         double keepMinutes, nlohmann::ordered_json settings) {
  if (mode == "window") {
    std::string error;
    // When the desktop settings cannot be loaded the header goes without these two entries and
    // recording continues.
    if (auto desktop = desktop::DesktopSettings::Load(
            desktop::DesktopSettings::FileBeside(engine::Prefs::Store().File()), &error)) {
      settings["theme"] = desktop->theme;
      settings["reducedMotion"] = desktop->reducedMotion;
    }
  }
  const nlohmann::ordered_json header = SessionHeader(mode, settings);
  // Zero or negative minutes mean a plain file, the branch that can end without a recorder.
  if (keepMinutes > 0.0) return Recorder::Kept(file, keepMinutes, header);
  std::string error;
  std::unique_ptr<Recorder> r = Recorder::ToFile(file, header, &error);
  if (!r) engine::log::Error("replay: " + error + "; the session is not recorded");
  return r;
}

// Enums are stored as numbers, so reordering `Bot` (Human is 1) would change what existing replays
// play.
nlohmann::ordered_json SimSettings(const ScreensSimOptions& o) {
  return {{"type", static_cast<int>(o.type)},
          {"level", o.level},
          {"runs", o.runs},
          {"seed", o.seed},
          {"bot", static_cast<int>(o.reflex.bot)},
          {"reaction", o.reflex.reaction},
          {"spread", o.reflex.spread},
          {"error", o.reflex.error},
          {"inf", o.inf},
          {"steps", o.steps},
          {"dt", o.dt},
          {"maxSeconds", o.maxSeconds},
          {"screenLines", o.screenLines}};
}

ScreensSimOptions SimOptionsOf(const nlohmann::ordered_json& s) {
  // A key missing from the header keeps the default set here, while a value of the wrong JSON type
  // makes `value` throw.
  ScreensSimOptions o;
  o.type = static_cast<GameType>(s.value("type", static_cast<int>(o.type)));
  o.level = s.value("level", o.level);
  o.runs = s.value("runs", o.runs);
  o.seed = s.value("seed", o.seed);
  o.reflex.bot = static_cast<sim::Bot>(s.value("bot", static_cast<int>(o.reflex.bot)));
  o.reflex.reaction = s.value("reaction", o.reflex.reaction);
  o.reflex.spread = s.value("spread", o.reflex.spread);
  o.reflex.error = s.value("error", o.reflex.error);
  o.inf = s.value("inf", o.inf);
  o.steps = s.value("steps", o.steps);
  o.dt = s.value("dt", o.dt);
  o.maxSeconds = s.value("maxSeconds", o.maxSeconds);
  o.screenLines = s.value("screenLines", o.screenLines);
  return o;
}

std::filesystem::path KeptFileBeside(const std::filesystem::path& prefsFile) {
  return prefsFile.parent_path() / "replay-last.sfr";
}

}  // namespace stepfight::replay
