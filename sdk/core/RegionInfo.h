#pragma once
// Regions of the account server's init reply: dialling code, name, two-letter code and
// the pattern a full phone number of the region must match.
#include <optional>
#include <string>
#include <vector>

#include "sdk/core/SerializeBase.h"

namespace com::qarn::sdk {

class RegionInfo : public Record<RegionInfo> {
 public:
  static constexpr const char* TypeName = "RegionInfo";

  int idd = 0;
  std::string name;
  std::string iso2;
  std::string regex;

  template <class Self, class V>
  static void Members(Self& self, V& visit) {
    visit("idd", self.idd);
    visit("name", self.name);
    visit("iso2", self.iso2);
    visit("regex", self.regex);
  }
};

class RegionArray : public Record<RegionArray> {
 public:
  static constexpr const char* TypeName = "RegionArray";

  std::optional<std::vector<RegionInfo>> country_list;

  template <class Self, class V>
  static void Members(Self& self, V& visit) {
    visit("country_list", self.country_list);
  }
};

}  // namespace com::qarn::sdk
