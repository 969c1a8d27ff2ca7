#pragma once
// Tags of scene objects.
namespace Orvex::Const {

class TagName {
 public:
  static constexpr const char* Player = "Player";
  static constexpr const char* Wall = "Wall";
  static constexpr const char* Money = "Money";
  static constexpr const char* SavePoint = "SavePoint";
};

}  // namespace Orvex::Const
