/*
 * Holds the geolocation reply as strings that stay empty until they are read. The text dump and
 * the JSON reader both go through Members, so a new field must be listed there too.
 */
#pragma once
// The geolocation service's answer.
#include <string>

#include "sdk/core/SerializeBase.h"

namespace com::qarn::sdk {

class LocationInfo : public Record<LocationInfo> {
 public:
  static constexpr const char* TypeName = "LocationInfo";

  std::string ip;
  std::string country_code;
  std::string country;
  std::string state;
  std::string city;

  template <class Self, class V>
  static void Members(Self& self, V& visit) {
    visit("ip", self.ip);
    visit("country_code", self.country_code);
    visit("country", self.country);
    visit("state", self.state);
    visit("city", self.city);
  }
};

}  // namespace com::qarn::sdk
