// The Java side's event messages: the input is split at line feeds into messages, fed to
// the host's collector, and every finished event is read as a sign-in answer.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "sdk/core/QarnEvent.h"

using namespace com::qarn::sdk;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  QarnEventCollector collector;
  for (;;) {
    const std::size_t lf = input.find('\n');
    const std::string message(input.substr(0, lf));
    if (std::optional<std::vector<std::string>> params = collector.Feed(message)) {
      std::string why;
      const std::optional<GoogleLoginEvent> login = ReadGoogleLogin(*params, &why);
      // A read answer has every part it names; a refusal says why.
      if (login && params->size() < (login->success ? 5u : 4u)) __builtin_trap();
      if (!login && why.empty()) __builtin_trap();
      for (std::size_t i = 0; i <= params->size(); ++i) (void)IsSecretEventParam(*params, i);
      if (!collector.Params().empty()) __builtin_trap();
    }
    if (lf == std::string_view::npos) break;
    input.remove_prefix(lf + 1);
  }
  return 0;
}
