/*
 * Keeps general text values in a map and the current login in a shared object, both stored as
 * encrypted JSON in the preference store. ReadSecret and WriteSecret carry the values through
 * Encrypter and Prefs. The map is loaded once in the constructor and then changes in memory until
 * Save, while the login is read on first need and written as soon as it is set.
 */
#include "sdk/account/LocalCache.h"

#include <optional>

#include "engine/core/Log.h"
#include "engine/store/Prefs.h"
#include "sdk/account/Encrypter.h"
#include "sdk/core/JsonRecord.h"
#include "sdk/core/QarnSDK.h"
#include "sdk/core/Serialization.h"

namespace com::qarn::sdk {

namespace {

using TextDictionary = Serialization<std::string, std::string>;

bool Verbose() { return QarnSDK::IsVerboseLog(); }

// The plain text stored under `key`, or none when nothing is stored. Text that does not
// decrypt reads as empty; text that is not Base64 is also logged as `errorLine` + the reason.
[[nodiscard]] std::optional<std::string> ReadSecret(const char* key, const std::string& errorLine) {
  const std::string stored = engine::Prefs::GetString(key);
  if (stored.empty()) return std::nullopt;
  std::string error;
  std::optional<std::string> plain = Encrypter::UnAesStr(stored, &error);
  if (!plain && !error.empty()) engine::log::Warning(errorLine + error);
  return plain.value_or("");
}

// Stores the encrypted `json` under `key` and flushes; false when it cannot be encrypted.
bool WriteSecret(const char* key, const std::string& json) {
  const std::optional<std::string> sealed = Encrypter::AesStr(json);
  // Encryption comes before any write, so a failure leaves the earlier stored value in place.
  if (!sealed) {
    engine::log::Error(std::string("QarnSDK.Cache: cannot encrypt the value of ") + key + ".");
    return false;
  }
  engine::Prefs::SetString(key, *sealed);
  engine::Prefs::Save();
  return true;
}

std::string LoginText(const std::shared_ptr<LoginInfo>& info) { return info ? info->ToString() : std::string(); }

}  // namespace

LocalCache::LocalCache() {
  const std::optional<std::string> read = ReadSecret(PREF_LOCAL_KEY, "QarnSDK.Read local secret error:");
  if (!read) return;
  const std::string& text = *read;
  if (Verbose()) engine::log::Info("QarnSDK.Read local cache:" + text);
  if (text.empty()) return;
  std::string error;
  std::optional<TextDictionary> stored = FromJson<TextDictionary>(text, &error);
  if (!stored) {
    // The map stays empty here, and the unreadable text remains stored until a later Save replaces
    // it.
    engine::log::Warning("QarnSDK.Read local json error:" + error);
    return;
  }
  Add(stored->ToDictionary());
}

std::string LocalCache::Get(const std::string& key, const std::string& fallback) const {
  auto it = __dic.find(key);
  return it == __dic.end() ? fallback : it->second;
}

void LocalCache::Add(const std::string& key, const std::string& value) {
  if (Verbose()) engine::log::Info("QarnSDK.Cache.Add:" + key + ", " + value);
  __dic[key] = value;
}

void LocalCache::Add(const std::map<std::string, std::string>& values) {
  for (const auto& [key, value] : values) Add(key, value);
}

void LocalCache::Remove(const std::string& key) {
  if (Verbose()) engine::log::Info("QarnSDK.Cache.Remove:" + key);
  __dic.erase(key);
}

void LocalCache::ClearVars() {
  if (Verbose()) engine::log::Info("QarnSDK.Cache.Clear.");
  // Copied out first, because the value lives in the map that is about to be emptied.
  const std::string email = Get(IOS_EMAIL);
  __dic.clear();
  if (!email.empty()) __dic[IOS_EMAIL] = email;
}

void LocalCache::Save() {
  const std::string json = ToJson(TextDictionary(__dic));
  if (Verbose()) engine::log::Info("QarnSDK.Cache.Save:" + json);
  WriteSecret(PREF_LOCAL_KEY, json);
}

// A login once read is held, but while there is none each call reads the store again. Callers
// share the held object, so their edits are visible here at once and reach the store only through
// SetLoginInfo.
std::shared_ptr<LoginInfo> LocalCache::GetLoginInfo() {
  if (!__login_info) {
    const std::optional<std::string> text = ReadSecret(PREF_LOGIN_KEY, "QarnSDK.Read login error:");
    if (text && !text->empty()) {
      std::string error;
      // Parsing fills a separate object, so a failure halfway never leaves a partly filled login
      // held.
      auto info = std::make_shared<LoginInfo>();
      if (FromJsonInto(*text, *info, &error)) {
        __login_info = std::move(info);
      } else {
        engine::log::Warning("QarnSDK.Read logininfo json error:" + error);
      }
    }
  }
  if (Verbose()) engine::log::Info("QarnSDK.GetLoginInfo:" + LoginText(__login_info));
  return __login_info;
}

void LocalCache::SetLoginInfo(std::shared_ptr<LoginInfo> info) {
  // The tests run in order: null, validity, then the write. Only a login that was stored replaces
  // the held one.
  if (info && info->IsValid() && WriteSecret(PREF_LOGIN_KEY, ToJson(*info))) __login_info = std::move(info);
  if (Verbose()) engine::log::Info("QarnSDK.SetLoginInfo:" + LoginText(__login_info));
}

void LocalCache::ClearLoginInfo() {
  // A caller that took the pointer earlier keeps its object alive; UserManager::Logout relies on
  // that.
  __login_info.reset();
  engine::Prefs::DeleteKey(PREF_LOGIN_KEY);
  engine::Prefs::Save();
  if (Verbose()) engine::log::Info("QarnSDK.ClearLoginInfo.");
}

}  // namespace com::qarn::sdk
