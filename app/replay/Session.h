#pragma once
// Starting a recording for a front end: the header from the settings the session runs with.
#include <filesystem>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "app/autoplay/Autoplay.h"
#include "app/replay/Recorder.h"

namespace stepfight::replay {

// Records the session that starts now into `file` (or, with `keepMinutes` > 0, keeps it in
// memory for the last minutes, written to `file` at the end and on F9). `mode` is "window",
// "headless" or "sim"; `settings` the command line's (argv and what the playback needs). For a window,
// the desktop settings beside the store (theme, reduced motion) are added. None, logged, when
// the file cannot be written.
std::unique_ptr<Recorder> StartRecording(const std::string& mode, const std::filesystem::path& file,
                                         double keepMinutes, nlohmann::ordered_json settings);

// A simulator session through the screens ("sim" mode) is played again by its own driver: its
// settings as the header keeps them, and back.
nlohmann::ordered_json SimSettings(const ScreensSimOptions& options);
ScreensSimOptions SimOptionsOf(const nlohmann::ordered_json& settings);

// Where --record-last writes without --record: beside the preference store.
std::filesystem::path KeptFileBeside(const std::filesystem::path& prefsFile);

}  // namespace stepfight::replay
