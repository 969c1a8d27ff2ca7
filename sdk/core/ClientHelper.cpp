#include "sdk/core/ClientHelper.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <optional>

#include "engine/core/EngineState.h"
#include "engine/core/Log.h"
#include "engine/device/Device.h"
#include "engine/device/JavaBridge.h"
#include "engine/text/Regex.h"
#include "sdk/account/Encrypter.h"
#include "sdk/core/Define.h"
#include "sdk/core/QarnSDK.h"

namespace com::qarn::sdk {

namespace {

// The process's device id once exchanged, and the clock in use (empty: the system's).
struct HelperState {
  std::string deviceId;
  std::function<double()> clock;
};
std::string& CachedDeviceId() { return engine::EngineState::Part<HelperState>().deviceId; }
std::function<double()>& ClockOverride() { return engine::EngineState::Part<HelperState>().clock; }

// The cast is needed because isspace is undefined for negative char values, which bytes of UTF-8
// text can have.
bool IsSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
  return text;
}

std::string JavaText(const char* method) {
  return engine::JavaBridge::CallStatic(Define::CLIENT_HELPER_CLASS_NAME, method).value_or("");
}

// A 32-bit integer with optional surrounding white space and sign.
[[nodiscard]] std::optional<int> ParseInt32(std::string_view text) {
  text = Trim(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  int value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (text.empty() || ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

const char* const kEmailPattern =
    "^([0-9a-zA-Z]([-.\\w]*[0-9a-zA-Z])+@([0-9a-zA-Z][-\\w]*[0-9a-zA-Z]\\.)+[a-zA-Z]{2,9})$";

// Must be compiled with Extended, or the line breaks and # notes count as pattern text. The
// lookaheads consume nothing, so the three kinds of character may come in any order.
const char* const kPasswordPattern = R"(
  (?=.*[0-9])    # a digit
  (?=.*[a-z])    # a lower-case letter
  (?=.*[A-Z])    # an upper-case letter
  .{8,50}        # 8 to 50 characters
)";

}  // namespace

std::string ClientHelper::GetDeviceId() {
  std::string& cached = CachedDeviceId();
  if (!cached.empty()) return cached;
  // The time in milliseconds makes the plain text differ from one exchange to a later one.
  const auto millis = static_cast<long long>(std::floor(GetSeconds() * 1000.0));
  const std::optional<std::string> sealed =
      Encrypter::AesStr(engine::Device::UniqueIdentifier() + std::to_string(millis));
  if (!sealed) {
    engine::log::Error("QarnSDK.GetDeviceId: the device identifier cannot be encrypted.");
    return cached;
  }
  const std::optional<std::string> answer =
      engine::JavaBridge::CallStatic(Define::CLIENT_HELPER_CLASS_NAME, "GetUID", {*sealed});
  std::string error;
  const std::optional<std::string> id = answer ? Encrypter::UnAesStr(*answer, &error) : std::nullopt;
  if (!id || id->empty()) {
    engine::log::Warning("QarnSDK.GetDeviceId: no usable answer from GetUID" + (error.empty() ? "" : ": " + error) +
                         ".");
    return cached;
  }
  cached = *id;
  return cached;
}

std::string ClientHelper::GetLanguage() { return JavaText("getLanguage"); }

std::string ClientHelper::GetRegionCode() {
  std::string code = JavaText("getRegionCode");
  if (code.empty()) code = "CN";
  std::string trimmed(Trim(code));
  // Keeps the last two characters, so "zh-cn" ends up as "CN".
  if (trimmed.size() > 2) trimmed = trimmed.substr(trimmed.size() - 2);
  std::transform(trimmed.begin(), trimmed.end(), trimmed.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return trimmed;
}

double ClientHelper::GetSeconds() {
  if (ClockOverride()) return ClockOverride()();
  const auto now = std::chrono::system_clock::now();
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&t, &local);
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
  // The zone offset is added to the UTC time: at UTC+8 the result is 28800 above the Unix time.
  // Dividing by 1000.0 keeps the milliseconds as a fraction.
  return (static_cast<double>(ms) + static_cast<double>(local.tm_gmtoff) * 1000.0) / 1000.0;
}

bool ClientHelper::IsEmail(std::string_view text) {
  if (text.empty()) return false;
  // Compiled once, on first use; if that fails, the optional stays empty and every address is
  // refused.
  static const std::optional<engine::Regex> email = engine::Regex::Compile(kEmailPattern);
  return email && email->FullMatch(Trim(text));
}

bool ClientHelper::IsPassword(std::string_view text) {
  static const std::optional<engine::Regex> password =
      engine::Regex::Compile(kPasswordPattern, engine::Regex::Extended);
  return password && password->Search(Trim(text));
}

// Copies the text without its commas into plain while checking the grammar, then lets strtod
// compute the value: "1,250.5e1" becomes "1250.5e1", which is 12505 and passes, while "1.5" fails.
bool ClientHelper::IsMatchNum(std::string_view text) {
  // [sign] digits with ',' between them [. digits] [e [sign] digits], white space around.
  text = Trim(text);
  std::string plain;
  std::size_t i = 0;
  auto digit = [&](std::size_t at) { return at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])); };
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) plain += text[i++];
  bool anyDigit = false;
  while (i < text.size()) {
    if (digit(i)) {
      plain += text[i++];
      anyDigit = true;
    } else if (text[i] == ',' && anyDigit && digit(i + 1)) {
      // Group lengths are not checked, so "1,2" reads as 12, but "1,,2" stops at the first comma
      // and fails.
      ++i;
    } else {
      break;
    }
  }
  if (i < text.size() && text[i] == '.') {
    plain += text[i++];
    while (digit(i)) {
      plain += text[i++];
      anyDigit = true;
    }
  }
  if (!anyDigit) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    plain += text[i++];
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) plain += text[i++];
    if (!digit(i)) return false;
    while (digit(i)) plain += text[i++];
  }
  if (i != text.size()) return false;
  const double value = std::strtod(plain.c_str(), nullptr);
  // An exponent too large for a double gives infinity, which equals its own trunc, so it is ruled
  // out first.
  return std::isfinite(value) && value == std::trunc(value);
}

bool ClientHelper::IsPhoneNo(std::string_view text) {
  if (text.empty()) {
    engine::log::Warning("QarnSDK.check phone: empty input.");
    return false;
  }
  std::vector<std::string_view> parts;
  for (std::size_t start = 0;;) {
    const std::size_t dash = text.find('-', start);
    parts.push_back(text.substr(start, dash == std::string_view::npos ? std::string_view::npos : dash - start));
    if (dash == std::string_view::npos) break;
    start = dash + 1;
  }
  // Text without a dash yields one part, so the count must be tested before parts[1] is read.
  if (parts.size() < 2 || parts[1].size() < 5) {
    engine::log::Warning("QarnSDK.check phone: too short.");
    return false;
  }
  const std::optional<int> code = ParseInt32(parts[0]);
  if (!code) return false;
  if (*code == 0) {
    engine::log::Warning("QarnSDK.check phone: invalid code.");
    return false;
  }
  // A missing list, an unlisted code and a region without a pattern all fall through to the number
  // test.
  if (const std::vector<RegionInfo>* regions = GetRegionInfos()) {
    auto region = std::find_if(regions->begin(), regions->end(), [&](const RegionInfo& r) { return r.idd == *code; });
    if (region != regions->end() && !region->regex.empty()) {
      std::string error;
      const std::optional<engine::Regex> pattern = engine::Regex::Compile(region->regex, engine::Regex::None, &error);
      if (!pattern) {
        engine::log::Warning("QarnSDK.check phone: bad regex, iddid = " + std::to_string(*code) + ", " + error);
        return false;
      }
      // The pattern sees both parts without the dash: "86-12345" is matched as "8612345".
      return pattern->Search(std::string(parts[0]) + std::string(parts[1]));
    }
  }
  engine::log::Info("QarnSDK.check phone: not regex, iddid = " + std::to_string(*code) + ".");
  return IsMatchNum(parts[1]);
}

const std::vector<RegionInfo>* ClientHelper::GetRegionInfos() {
  QarnSDK* host = QarnSDK::Instance();
  if (!host) return nullptr;
  const auto& regions = host->GetConfig().RegionInfos;
  return regions ? &*regions : nullptr;
}

void ClientHelper::SetClock(std::function<double()> clock) { ClockOverride() = std::move(clock); }

}  // namespace com::qarn::sdk
