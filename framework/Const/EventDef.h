#pragma once
// Framework event keys, sent through EventManager.
#include <cstdint>

namespace Orvex::Const {

enum class EventDef : std::int32_t {
  GameFinish = 0,
  NewLevel = 1,
  UpdateUI = 2,
  ChangeHero = 3,
};

}  // namespace Orvex::Const
