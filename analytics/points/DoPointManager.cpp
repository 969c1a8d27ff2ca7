/*
 * Turns game events into tracer calls with one integer parameter. Init hands the configuration
 * text and then the device id to the tracer, and the Do methods go through Report. DoLevelMaxComob
 * first filters by level and by the best value kept in the preference store.
 */
#include "analytics/points/DoPointManager.h"

#include <memory>
#include <string>

#include "analytics/ITraceManager.h"
#include "engine/core/Asset.h"
#include "engine/core/EngineState.h"
#include "engine/core/Log.h"
#include "engine/store/Prefs.h"
#include "framework/Manager/LoaderManager.h"
#include "sdk/core/ClientHelper.h"
#include "sdk/core/QarnSDK.h"

namespace Orvex::Manager {

using com::qarn::sdk::QarnSDK;

namespace {
constexpr int kFirstTrackedLevel = 1;
constexpr int kLastTrackedLevel = 10;
}  // namespace

DoPointManager& DoPointManager::Ince() {
  struct Holder {
    // Uses new because std::make_unique could not reach the private constructor, while this local
    // struct shares the member function's access.
    std::unique_ptr<DoPointManager> manager{new DoPointManager()};
  };
  return *engine::EngineState::Part<Holder>().manager;
}

void DoPointManager::Init() {
  std::shared_ptr<engine::TextAsset> asset = LoaderManager::Ins().Load<engine::TextAsset>(TRACE_CONFIG, false);
  const std::string_view text = asset ? std::string_view(asset->Text()) : std::string_view();
  // Logged at every scene load: the line's buffer is kept rather than made anew each time.
  std::string& line = engine::EngineState::Value<DoPointManager, std::string>();
  line.assign("cfg = ").append(text);
  engine::log::Info(line);
  QarnSDK::Tracer().SetConfig(text);
  // Set after the configuration, so that events released by the new id find the tables applied.
  QarnSDK::Tracer().SetOpenId(com::qarn::sdk::ClientHelper::GetDeviceId());
}

void DoPointManager::Report(const std::string& key, const char* param, int value) {
  // A new map per event is needed, since the tracer may hold the pointer until it can send.
  auto params = std::make_shared<com::qarn::sdk::TraceParams>();
  params->Set(param, value);
  QarnSDK::Tracer().LogEvent(key, params);
}

void DoPointManager::DoLevelStart(int levelID) { Report("Level_start", "level", levelID); }

void DoPointManager::DoLevelSucess(int levelID) { Report("Level_success", "level", levelID); }

void DoPointManager::DoLevelMaxComob(int levelID, int comob) {
  if (levelID < kFirstTrackedLevel || levelID > kLastTrackedLevel) return;
  const std::string key = MaxComobKey(levelID);
  // A missing entry reads as 0, so a first value of 0 is not reported. With 12 stored, 12 is
  // dropped and 13 is stored and reported.
  if (engine::Prefs::GetInt(key, 0) >= comob) return;
  engine::Prefs::SetInt(key, comob);
  Report(key, "maxcomob", comob);
}

void DoPointManager::DoToolShieldUse(int levelID) { Report("Prop1_use", "level", levelID); }

void DoPointManager::DoToolRunUse(int levelID) { Report("Prop2_use", "level", levelID); }

}  // namespace Orvex::Manager
