#pragma once
// Desktop stand-ins for the maker's two helper classes on the phone's Java side, reached
// through the JavaBridge under their Java names:
//  - com.qarn.common.ClientHelper: GetUID (the device id, encrypted with the shared text
//    cipher), getLanguage and getRegionCode (from the desktop locale);
//  - com.qarn.common.GoogleLogin: Login, which answers on the reverse channel that
//    sign-in is not available on the desktop.
// Tests register scripted JavaMethodTables under the same names instead.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/device/JavaBridge.h"

namespace engine {

class DesktopClientHelper : public JavaClass {
 public:
  static constexpr const char* kClassName = "com.qarn.common.ClientHelper";

  // `key` and `iv`: the 16-byte key and vector of the text cipher shared with the SDK.
  DesktopClientHelper(std::vector<std::uint8_t> key, std::vector<std::uint8_t> iv);

  bool HasMethod(const std::string& method) const override;
  // GetUID(string): Base64 of the AES-128-CBC cipher text of the device's stable id
  // (Device::UniqueIdentifier). Without one it answers with its argument, which the
  // caller made in the same form. Wrong arguments give none.
  // getLanguage(): the locale as a language tag ("de-DE"); getRegionCode(): its region.
  std::optional<std::string> CallStatic(const std::string& method, const JavaArgs& args) override;

 private:
  std::vector<std::uint8_t> key_, iv_;
};

class DesktopGoogleLogin : public JavaClass {
 public:
  static constexpr const char* kClassName = "com.qarn.common.GoogleLogin";
  // Where the answer goes: the SDK host's scene object and its message method.
  static constexpr const char* kReceiverObject = "QarnSDK";
  static constexpr const char* kReceiverMethod = "OnQarnEventHandler";
  static constexpr const char* kEventName = "Google Login";
  // The sign-in service's "API not connected" status.
  static constexpr int kUnavailableCode = 17;
  static constexpr const char* kUnavailableMessage = "Google sign-in is not available on the desktop";

  bool HasMethod(const std::string& method) const override { return method == "Login"; }
  // Login(bool force, string clientId): returns nothing; queues the failure answer
  // "event_begin", "Google Login", "False", code, message, "event_finish".
  std::optional<std::string> CallStatic(const std::string& method, const JavaArgs& args) override;
};

// Registers both desktop classes with the JavaBridge.
void RegisterDesktopCompanions(std::vector<std::uint8_t> key, std::vector<std::uint8_t> iv);

// Locale text ("de_DE.UTF-8", "pt_BR@euro", "C") as a language tag ("de-DE", "pt-BR",
// "") and as its region ("DE", "BR", "").
std::string LanguageTagOfLocale(std::string_view locale);
std::string RegionOfLocale(std::string_view locale);

}  // namespace engine
