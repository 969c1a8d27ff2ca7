#pragma once
// Where a test's SDK sends reports and calls when the test names no server of its own: a
// loopback port this test process holds bound and never listens on, so every connection to
// it is refused at once, and nothing else (a developer's dev server on the shipped ports,
// another test) can take it while the process runs.
//
// The test listener puts an asset layer in front of SF_ASSETS before the first test: a
// QarnSDK-Config.json that is the shipped one with every service address moved to that
// port. In-process scenes and the programs tests start (which inherit SF_ASSETS) read it.
#include <filesystem>
#include <string>

namespace sftest {

// The held port, and "http://127.0.0.1:PORT".
int RefusingPort();
std::string RefusingBase();

// The layer's folder (made once per process, removed when it ends).
const std::filesystem::path& ServiceLayer();
// `roots` ("a:b", the form of SF_ASSETS and --assets) with the layer in front.
std::string WithServiceLayer(const std::string& roots);
// Puts the layer in front of SF_ASSETS (or of the default roots when it is unset); once.
void PutServiceLayerFirst();

// A configuration built by a test (the SDK's class defaults name the shipped ports): its
// account, log and geolocation addresses moved to the refusing port.
template <class Config>
void PointAtRefusingPort(Config& config) {
  config.WebUrl = RefusingBase() + "/ums";
  config.TracerReportUrl = RefusingBase() + "/api/client_log";
  config.LocationUrl = RefusingBase() + "/api/client";
}

}  // namespace sftest
