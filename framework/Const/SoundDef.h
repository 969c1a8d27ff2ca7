#pragma once
// Sound clip names under the sound folder.
namespace Orvex::Const {

class SoundDef {
 public:
  static constexpr const char* Fail = "Fail";
  static constexpr const char* HitPolice = "HitPolice";
  static constexpr const char* MoneyPlus = "MoneyPlus";
  static constexpr const char* MoneyWinGet = "MoneyWinGet";
  static constexpr const char* PopUp = "PopUp";
  static constexpr const char* Win = "Win";
  static constexpr const char* ChangeHero = "ChangeHero";
};

}  // namespace Orvex::Const
