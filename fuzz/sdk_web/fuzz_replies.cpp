// Reply texts from the account server and the geolocation service, through every reader
// the web client uses, then written and rendered again.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/Log.h"
#include "sdk/account/LoginInfo.h"
#include "sdk/core/JsonRecord.h"
#include "sdk/core/QarnConfig.h"
#include "sdk/core/Serialization.h"
#include "sdk/web/LocationInfo.h"
#include "sdk/web/ResultInfo.h"
#include "sdk/web/WebServer.h"

namespace {

using namespace com::qarn::sdk;

template <class T>
void Exercise(std::string_view text) {
  std::string error;
  if (auto record = FromJson<T>(text, &error)) {
    const std::string json = ToJson(*record);
    // What was written reads back.
    if (!FromJson<T>(json, &error)) __builtin_trap();
    (void)record->ToString(true);
    (void)record->ToString(false);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = [] {
    engine::log::SetConsoleEnabled(false);
    return true;
  }();
  (void)quiet;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  Exercise<ResultInfo>(text);
  Exercise<LoginInfo>(text);
  Exercise<InitializeInfo>(text);
  Exercise<LocationInfo>(text);
  if (auto dict = FromJson<Serialization<std::string, std::string>>(text)) (void)dict->ToDictionary();
  if (auto config = QarnConfig::Parse(text, "fuzz")) (void)config->ToString();
  (void)HideCredentials(text);
  return 0;
}
