#include "game/UserData.h"

#include <charconv>
#include <string>

#include "engine/core/Log.h"
#include "engine/store/Prefs.h"
#include "game/MapConfig.h"

using engine::Prefs;

std::optional<std::int64_t> UserData::ParseGold(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  // An explicit plus sign is allowed as well as a minus (one sign at most).
  if (text.size() > 1 && text.front() == '+' && text[1] != '-') text.remove_prefix(1);
  std::int64_t value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (text.empty() || ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

namespace {

// The text under "Gold" ("0" when absent). A value stored as an int or a float (never by
// SaveGold) gives its decimal text instead of reading as absent.
std::string StoredGoldText() {
  if (!Prefs::HasKey(PrefKeys::Gold)) return "0";
  // Two different fallbacks tell a stored value from a fallback of another kind.
  const std::string text = Prefs::GetString(PrefKeys::Gold, "0");
  if (text == Prefs::GetString(PrefKeys::Gold, "1")) return text;
  if (Prefs::GetInt(PrefKeys::Gold, 0) == Prefs::GetInt(PrefKeys::Gold, 1)) {
    engine::log::Warning("UserData: Gold was stored as a number, not as text");
    return std::to_string(Prefs::GetInt(PrefKeys::Gold, 0));
  }
  if (Prefs::GetFloat(PrefKeys::Gold, 0.f) == Prefs::GetFloat(PrefKeys::Gold, 1.f)) {
    // Not a whole-number text: handled (and kept aside) as an unparsable one.
    return std::to_string(Prefs::GetFloat(PrefKeys::Gold, 0.f));
  }
  return text;
}

// A tool stock; like gold it never starts below 0.
int StoredStock(const char* key, int fallback) {
  const int stock = Prefs::GetInt(key, fallback);
  if (stock >= 0) return stock;
  engine::log::Warning(std::string("UserData: stored ") + key + " " + std::to_string(stock) +
                       " is below 0; the stock starts at 0");
  return 0;
}

}  // namespace

void UserData::Init() {
  IsFirstEnterGame = Prefs::GetInt(PrefKeys::IsFisrtEnterGame, 0) == 0;
  Prefs::SetInt(PrefKeys::IsFisrtEnterGame, 1);

  maxLevel = Prefs::GetInt(PrefKeys::MaxLevel, 1);
  // Levels count from 1; past the last table level play goes on, so only the lower end is bound.
  if (maxLevel < 1) {
    engine::log::Warning("UserData: stored MaxLevel " + std::to_string(maxLevel) +
                         " is below 1; play starts at level 1");
    maxLevel = 1;
  }

  sound = Prefs::GetInt(PrefKeys::Sound, 1) == 1;
  vib = Prefs::GetInt(PrefKeys::Vib, 1) == 1;

  const std::string goldText = StoredGoldText();
  if (const auto parsed = ParseGold(goldText)) {
    gold = *parsed;
    if (gold < 0) {
      engine::log::Warning("UserData: stored Gold \"" + goldText + "\" is below 0; gold starts at 0");
      gold = 0;
    }
  } else {
    // Play goes on with 0; the stored text is copied aside before any save can replace it.
    gold = 0;
    Prefs::SetString(PrefKeys::Gold_unparsed, goldText);
    engine::log::Error("UserData: stored Gold \"" + goldText + "\" is not a whole number; gold starts at 0, "
                       "the stored text is kept under \"" + PrefKeys::Gold_unparsed + "\"");
  }

  tool_run = StoredStock(PrefKeys::Tool_run, MapConfig::tool_run_default);
  tool_shield = StoredStock(PrefKeys::Tool_shield, MapConfig::tool_shield_default);

  inf_maxScore = Prefs::GetInt(PrefKeys::inf_maxScore, 0);
}

void UserData::SaveLevel() const { Prefs::SetInt(PrefKeys::MaxLevel, maxLevel); }

void UserData::SaveGold() const { Prefs::SetString(PrefKeys::Gold, std::to_string(gold)); }

void UserData::SaveTools() const {
  Prefs::SetInt(PrefKeys::Tool_run, tool_run);
  Prefs::SetInt(PrefKeys::Tool_shield, tool_shield);
}

void UserData::SaveInfMaxScore() const { Prefs::SetInt(PrefKeys::inf_maxScore, inf_maxScore); }
