#include "app/SdkBoot.h"

#include "sdk/core/QarnSDK.h"

namespace stepfight {

void AddSdkHost(engine::Scene& scene) { com::qarn::sdk::QarnSDK::CreateHost(scene); }

void QuitGame(engine::App& app, std::chrono::milliseconds limit) {
  com::qarn::sdk::QarnSDK::FinishReports(app, limit);
  // The phone goes to the background before it ends the process: pause hooks first.
  app.Pause(true);
  app.Quit();
}

}  // namespace stepfight
