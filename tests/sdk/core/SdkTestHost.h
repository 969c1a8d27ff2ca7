#pragma once
// A frame loop with the SDK host on it, configured by the test; addresses the test leaves
// alone refuse connections.
#include <memory>

#include "engine/core/App.h"
#include "engine/core/Node.h"
#include "sdk/core/QarnSDK.h"
#include "tests/support/TestServices.h"

namespace sftest {

struct SdkTestHost {
  engine::App app;
  std::shared_ptr<com::qarn::sdk::QarnConfig> config = std::make_shared<com::qarn::sdk::QarnConfig>();
  com::qarn::sdk::QarnSDK* host = nullptr;

  SdkTestHost() {
    PointAtRefusingPort(*config);  // until the test names its own server
    host = &app.GetScene().CreateNode("Host").AddComponent<com::qarn::sdk::QarnSDK>();
    host->SetConfig(config);
  }
};

}  // namespace sftest
