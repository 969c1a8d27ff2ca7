/*
 * Creates the SDK host on a scene and, at the end of a run, polls the shared HTTP client until
 * nothing is in flight or the time limit passes.
 */
#include "app/SdkBoot.h"

#include <thread>

#include "engine/core/Node.h"
#include "engine/net/HttpClient.h"
#include "sdk/core/QarnSDK.h"

namespace stepfight {

void AddSdkHost(engine::Scene& scene) { com::qarn::sdk::QarnSDK::CreateHost(scene); }

void FlushWebRequests(std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  engine::HttpClient& http = engine::HttpClient::Instance();
  while (http.InFlight() > 0 && std::chrono::steady_clock::now() < end) {
    http.Poll();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

}  // namespace stepfight
