#pragma once
// Outcomes of a rewarded advertisement.
namespace Orvex::Const {

class AdDef {
 public:
  static constexpr const char* AD_REWARD_SUCCESS = "AD_REWARD_SUCCESS";
  static constexpr const char* AD_REWARD_FAILED = "AD_REWARD_FAILED";
};

}  // namespace Orvex::Const
