/*
 * Runs the SDK host in a test with faked device answers and a frame loop stepped by hand. The
 * constructor installs the Java bridge answers, clock and fakes before it makes the host, and
 * Relaunch repeats that order after resetting the engine state, while the config object carries
 * over. Start drives frames until the SDK reports itself initialised, and Quit shuts the loop down
 * in the order a program ends. The query helpers decode request targets so that tests can compare
 * names and values.
 */
#include "tests/analytics/AnalyticsFixture.h"

#include "engine/core/EngineState.h"
#include "sdk/account/Encrypter.h"
#include "sdk/core/Define.h"
#include "tests/support/StepUntil.h"
#include "tests/support/TestServices.h"

namespace sftest {
namespace {

int Hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string Decode(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // An escape needs two hex digits inside the text, so "%41" becomes "A" while "%4" or "%zz" is
    // copied through unchanged. A '+' also stays a '+'.
    if (text[i] == '%' && i + 2 < text.size() && Hex(text[i + 1]) >= 0 && Hex(text[i + 2]) >= 0) {
      out += static_cast<char>(Hex(text[i + 1]) * 16 + Hex(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace

std::vector<std::pair<std::string, std::string>> QueryFields(const std::string& target) {
  std::vector<std::pair<std::string, std::string>> fields;
  const std::size_t q = target.find('?');
  if (q == std::string::npos) return fields;
  std::size_t start = q + 1;
  while (start <= target.size()) {
    std::size_t end = target.find('&', start);
    if (end == std::string::npos) end = target.size();
    const std::string part = target.substr(start, end - start);
    const std::size_t eq = part.find('=');
    if (!part.empty()) {
      // A part without '=' leaves eq at npos, so substr takes the whole part as the name and the
      // value is empty.
      fields.emplace_back(Decode(part.substr(0, eq)), eq == std::string::npos ? "" : Decode(part.substr(eq + 1)));
    }
    start = end + 1;
  }
  return fields;
}

std::vector<std::string> QueryNames(const std::string& target) {
  std::vector<std::string> names;
  for (const auto& [name, value] : QueryFields(target)) names.push_back(name);
  return names;
}

std::string QueryValue(const std::string& target, const std::string& name) {
  for (const auto& [n, v] : QueryFields(target)) {
    if (n == name) return v;
  }
  return "";
}

SdkWorld::SdkWorld() {
  InstallDevice();
  device->model = "Pixel Test";
  firebase->answerAtOnce = engine::FirebaseDependencyStatus::Available;
  config = std::make_shared<com::qarn::sdk::QarnConfig>();
  config->Timeout = 5;
  // Nothing answers here: tests that need a server point the addresses at one.
  sftest::PointAtRefusingPort(*config);
  config->TracerReportUrl = "";
  MakeHost();
}

SdkWorld::~SdkWorld() { app.reset(); }

void SdkWorld::InstallDevice() {
  using com::qarn::sdk::ClientHelper;
  auto java = std::make_shared<engine::JavaMethodTable>();
  java->Define("GetUID", [](const engine::JavaArgs&) -> std::optional<std::string> {
    return com::qarn::sdk::Encrypter::AesStr("device-1");
  });
  java->Answer("getLanguage", "en-US");
  java->Answer("getRegionCode", "us");
  engine::JavaBridge::RegisterClass(com::qarn::sdk::Define::CLIENT_HELPER_CLASS_NAME, java);
  ClientHelper::SetClock([] { return 1700000000.5; });
  device.Reinstall();
  firebase.Reinstall();
  adjust.Reinstall();
  facebook.Reinstall();
}

void SdkWorld::Relaunch() {
  // The old app is destroyed before the engine state is reset under it.
  app.reset();
  engine::EngineState::Reset();
  prefs.Reopen();
  InstallDevice();
  MakeHost();
}

void SdkWorld::MakeHost() {
  app.reset();
  app = std::make_unique<engine::App>();
  host = &app->GetScene().CreateNode("Host").AddComponent<com::qarn::sdk::QarnSDK>();
  host->SetConfig(config);
}

bool SdkWorld::StepUntil(const std::function<bool()>& done, float dt) {
  return sftest::StepUntil(*app, done, std::chrono::seconds(20), dt, std::chrono::microseconds(200));
}

bool SdkWorld::Start() {
  host->Initialize("");
  return StepUntil([] { return com::qarn::sdk::QarnSDK::IsInited(); });
}

void SdkWorld::Quit(std::chrono::milliseconds reportsLimit) {
  // Reports are finished first because the call needs a live app. The host is a component inside
  // that app, so its pointer is nulled once the app is gone.
  com::qarn::sdk::QarnSDK::FinishReports(*app, reportsLimit);
  app->Pause(true);
  app->Quit();
  app.reset();
  host = nullptr;
}

}  // namespace sftest
