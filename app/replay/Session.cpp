#include "app/replay/Session.h"

#include "app/desktop/DesktopSettings.h"
#include "engine/core/Log.h"
#include "engine/store/Prefs.h"

namespace stepfight::replay {

std::unique_ptr<Recorder> StartRecording(const std::string& mode, const std::filesystem::path& file,
                                         double keepMinutes, nlohmann::ordered_json settings) {
  if (mode == "window") {
    std::string error;
    if (auto desktop = desktop::DesktopSettings::Load(
            desktop::DesktopSettings::FileBeside(engine::Prefs::Store().File()), &error)) {
      settings["theme"] = desktop->theme;
      settings["reducedMotion"] = desktop->reducedMotion;
    }
  }
  const nlohmann::ordered_json header = SessionHeader(mode, settings);
  if (keepMinutes > 0.0) return Recorder::Kept(file, keepMinutes, header);
  std::string error;
  std::unique_ptr<Recorder> r = Recorder::ToFile(file, header, &error);
  if (!r) engine::log::Error("replay: " + error + "; the session is not recorded");
  return r;
}

std::filesystem::path KeptFileBeside(const std::filesystem::path& prefsFile) {
  return prefsFile.parent_path() / "replay-last.sfr";
}

}  // namespace stepfight::replay
