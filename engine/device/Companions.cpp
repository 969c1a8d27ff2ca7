/*
 * Answers static Java calls on the desktop. Language and region come from parsing Device::Locale,
 * and the device id is encrypted and then written as Base64. Login gives its answer as a run of
 * messages sent back over the JavaBridge rather than as a return value.
 */
#include "engine/device/Companions.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <variant>

#include "engine/core/Log.h"
#include "engine/crypto/Crypto.h"
#include "engine/device/Device.h"

namespace engine {

namespace {

// The language is in lower case and the region in upper case. A region is set only together with a
// language; both are empty when the locale names none.
struct LocaleParts {
  std::string language;
  std::string region;
};

bool IsAlpha(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isalpha(c) != 0; });
}
bool IsDigits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}

std::string Cased(std::string_view text, bool upper) {
  std::string out(text);
  for (char& c : out) {
    const auto u = static_cast<unsigned char>(c);
    c = static_cast<char>(upper ? std::toupper(u) : std::tolower(u));
  }
  return out;
}

// language[_REGION][.codeset][@modifier]; "C" and "POSIX" name no language.
LocaleParts Parse(std::string_view locale) {
  // Cuts "de_DE.UTF-8" down to "de_DE". With neither mark present the search gives npos, and
  // substr keeps the whole text.
  locale = locale.substr(0, locale.find_first_of(".@"));
  const std::size_t cut = locale.find_first_of("_-");
  const std::string_view language = locale.substr(0, cut);
  // The npos case needs its own branch: npos + 1 wraps to 0, which would make the whole locale its
  // own region.
  const std::string_view region = cut == std::string_view::npos ? std::string_view() : locale.substr(cut + 1);
  if (!IsAlpha(language) || language == "C" || language == "POSIX") return {};
  // The language stands even if the region is refused below: "en_12" gives just "en".
  LocaleParts parts{Cased(language, false), {}};
  // Letters ("DE") or a numeric area code ("419").
  if (IsAlpha(region) || (region.size() == 3 && IsDigits(region))) parts.region = Cased(region, true);
  return parts;
}

}  // namespace

std::string LanguageTagOfLocale(std::string_view locale) {
  const LocaleParts parts = Parse(locale);
  return parts.region.empty() ? parts.language : parts.language + "-" + parts.region;
}

std::string RegionOfLocale(std::string_view locale) { return Parse(locale).region; }

// Sizes are not checked here. A key or vector that is not 16 bytes shows up when GetUID encrypts,
// as a warning and none.
DesktopClientHelper::DesktopClientHelper(std::vector<std::uint8_t> key, std::vector<std::uint8_t> iv)
    : key_(std::move(key)), iv_(std::move(iv)) {}

bool DesktopClientHelper::HasMethod(const std::string& method) const {
  return method == "GetUID" || method == "getLanguage" || method == "getRegionCode";
}

std::optional<std::string> DesktopClientHelper::CallStatic(const std::string& method, const JavaArgs& args) {
  // The two locale methods ignore their arguments. A locale without a language or region gives an
  // empty text, which is still an answer, unlike the none for an unknown method.
  if (method == "getLanguage") return LanguageTagOfLocale(Device::Locale());
  if (method == "getRegionCode") return RegionOfLocale(Device::Locale());
  if (method != "GetUID") return std::nullopt;
  // The count is tested before args[0] is touched, and the type before std::get, which throws on a
  // mismatch.
  if (args.size() != 1 || !std::holds_alternative<std::string>(args[0])) {
    log::Warning("ClientHelper.GetUID: expects one text argument");
    return std::nullopt;
  }
  const std::string id = Device::UniqueIdentifier();
  if (id.empty()) return std::get<std::string>(args[0]);
  auto cipher = crypto::Aes128CbcEncrypt(key_, iv_, crypto::AsBytes(id));
  if (!cipher) {
    log::Warning("ClientHelper.GetUID: the cipher is not set up");
    return std::nullopt;
  }
  return crypto::Base64Encode(*cipher);
}

std::optional<std::string> DesktopGoogleLogin::CallStatic(const std::string& method, const JavaArgs&) {
  if (method != "Login") return std::nullopt;
  // Six separate messages whose order matters: the begin and finish marks enclose the event name,
  // the result, the code as the text "17" and the explanation.
  for (const std::string& message : {std::string("event_begin"), std::string(kEventName), std::string("False"),
                                     std::to_string(kUnavailableCode), std::string(kUnavailableMessage),
                                     std::string("event_finish")}) {
    JavaBridge::SendMessage(kReceiverObject, kReceiverMethod, message);
  }
  return std::nullopt;
}

void RegisterDesktopCompanions(std::vector<std::uint8_t> key, std::vector<std::uint8_t> iv) {
  JavaBridge::RegisterClass(DesktopClientHelper::kClassName,
                            std::make_shared<DesktopClientHelper>(std::move(key), std::move(iv)));
  JavaBridge::RegisterClass(DesktopGoogleLogin::kClassName, std::make_shared<DesktopGoogleLogin>());
}

}  // namespace engine
