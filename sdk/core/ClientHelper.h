#pragma once
// Client information from the device (through the Java bridge and the maker's Android
// class), the local clock, and the checks of e-mail addresses, passwords and phone numbers.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "sdk/core/RegionInfo.h"

namespace com::qarn::sdk {

class ClientHelper {
 public:
  // The SDK's device id, exchanged once per process with the Android class; empty when
  // the exchange gives no usable answer (it is then tried again on the next call).
  static std::string GetDeviceId();
  // The device language, as the Android class reports it.
  static std::string GetLanguage();
  // The device region as two upper-case letters ("CN" when the device reports none).
  static std::string GetRegionCode();
  // Seconds since 1970-01-01 00:00 counted on the local clock (not UTC).
  static double GetSeconds();

  static std::string CheckValid(const std::string& value, const std::string& fallback) {
    return value.empty() ? fallback : value;
  }

  static bool IsEmail(std::string_view text);
  static bool IsPassword(std::string_view text);
  // "<dialling code>-<national number>", checked by the code's region pattern when the
  // region list has one, else as a whole number.
  static bool IsPhoneNo(std::string_view text);
  // The text reads as a number (sign, thousands separators, decimal point and exponent
  // allowed) whose value has no fractional part.
  static bool IsMatchNum(std::string_view text);

  // The configuration's region list; nullptr without a host or a list.
  static const std::vector<RegionInfo>* GetRegionInfos();

  // Replaces the local clock GetSeconds reads (an empty function, or a reset of the engine
  // state, restores the system's).
  static void SetClock(std::function<double()> clock);
};

}  // namespace com::qarn::sdk
