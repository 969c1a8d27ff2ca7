// Stored cache text from the device: the input is tried as the stored text itself and,
// encrypted, as the JSON inside it. Loading must never crash, and what a cache saves must
// load back to the same saved text. Seeds: fuzz/sdk_cache/corpus.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/Log.h"
#include "engine/store/Prefs.h"
#include "sdk/account/Encrypter.h"
#include "sdk/account/LocalCache.h"
#include "sdk/core/JsonRecord.h"

using namespace com::qarn::sdk;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  engine::Prefs::Open(":memory:");
  engine::log::SetConsoleEnabled(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);

  std::string error;
  if (auto plain = Encrypter::UnAesStr(text, &error)) {
    const auto sealed = Encrypter::AesStr(*plain);
    if (!sealed || Encrypter::UnAesStr(*sealed) != plain) __builtin_trap();
  }

  const auto sealedInput = Encrypter::AesStr(text);
  if (!sealedInput) __builtin_trap();
  for (const std::string& stored : {text, *sealedInput}) {
    engine::Prefs::SetString(LocalCache::PREF_LOCAL_KEY, stored);
    engine::Prefs::SetString(LocalCache::PREF_LOGIN_KEY, stored);
    LocalCache cache;
    cache.Get("keys");
    if (auto info = cache.GetLoginInfo()) {
      info->ToString(true);
      ToJson(*info);
    }
    cache.Save();
    const std::string saved = engine::Prefs::GetString(LocalCache::PREF_LOCAL_KEY);
    LocalCache reloaded;
    reloaded.Save();
    if (engine::Prefs::GetString(LocalCache::PREF_LOCAL_KEY) != saved) __builtin_trap();
  }
  return 0;
}
