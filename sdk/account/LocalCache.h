#pragma once
// The SDK's persistent store: general text values and the current login, each kept as
// encrypted JSON (Encrypter::AesStr) under a fixed key of the device's preference store.
// Changes to the values reach the device only through Save; the login is written at once.
#include <map>
#include <memory>
#include <string>

#include "sdk/account/LoginInfo.h"

namespace com::qarn::sdk {

class LocalCache {
 public:
  static constexpr const char* PREF_LOCAL_KEY = "ygml8zbk8x2hrrl8rrbm6vbg";
  static constexpr const char* PREF_LOGIN_KEY = "nvqm4tki2d7dzmg8nrfq8asi";
  // A general value that survives ClearVars.
  static constexpr const char* IOS_EMAIL = "ios-emall";

  // Loads the general values; stored text that cannot be read leaves them empty (logged).
  LocalCache();

  std::string Get(const std::string& key, const std::string& fallback = "") const;
  void Add(const std::string& key, const std::string& value);
  void Add(const std::map<std::string, std::string>& values);
  void Remove(const std::string& key);
  // Empties the values but keeps a non-empty IOS_EMAIL.
  void ClearVars();
  // Writes the values to the preference store and flushes it.
  void Save();

  // The held login, read from the store while none is held; nullptr when there is none.
  std::shared_ptr<LoginInfo> GetLoginInfo();
  // Holds and stores a valid login; an invalid one (or nullptr) changes nothing.
  void SetLoginInfo(std::shared_ptr<LoginInfo> info);
  void SetLoginInfo(const LoginInfo& info) { SetLoginInfo(std::make_shared<LoginInfo>(info)); }
  // Holds no login and deletes the stored one.
  void ClearLoginInfo();

 private:
  std::map<std::string, std::string> __dic;
  std::shared_ptr<LoginInfo> __login_info;
};

}  // namespace com::qarn::sdk
