// DataMgr's track and colour-theme operations.
#include <charconv>  // ConvertHexToRGB
#include <string_view>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "game/DataMgr.h"
#include "game/play/PlayerCtrl.h"
#include "tables/ListColumn.h"

namespace {

using LocalModels::ParseListId;
using LocalModels::SplitList;

// Needs a non-empty list, since index 0 of an empty one would be out of range; callers test for
// that first. The size is passed as the upper bound of the draw, which must therefore be
// exclusive.
template <class V>
std::string_view Pick(const V& pieces) {
  return pieces[static_cast<std::size_t>(engine::Random::Range(0, static_cast<int>(pieces.size())))];
}

}  // namespace

// Works through two tables: the level row lists group ids, and each group row lists segment ids. A
// row listing groups 3 and 5 gives two ids in that order, one drawn from each, so the result can
// be shorter than the list but not longer.
std::vector<std::string> DataMgr::GetMaps(int lvl) {
  std::vector<std::string> out;
  if (!localDataMgr) return out;
  const auto& maps = localDataMgr->GetLevel_MapModelInstance();
  const auto* row = maps.GetElementById(lvl);
  if (row == nullptr) row = maps.GetElementById(1);
  if (row == nullptr) return out;
  const auto& groups = localDataMgr->GetLevel_MapItemModelInstance();
  for (std::string_view piece : SplitList(row->maps())) {
    int id = 0;
    if (!ParseListId(piece, id)) {
      engine::log::Error("Level_Map " + std::to_string(row->ID()) + ": entry \"" + std::string(piece) +
                         "\" is not a number; skipped");
      continue;
    }
    const auto* group = groups.GetElementById(id);
    if (group == nullptr) continue;
    const auto members = SplitList(group->maps());
    if (!members.empty()) out.emplace_back(Pick(members));
  }
  return out;
}

std::string DataMgr::GetInfiniteRandMap() {
  // An empty first entry sends the cursor back to the first row; when that row is itself the
  // empty one, a second pass would find it again, so the pool answers instead.
  for (int pass = 0; pass < 2 && localDataMgr; ++pass) {
    // Wraps lazily: with 4 rows, the call that uses row 3 leaves the cursor at 4, and the next
    // call starts again at 0.
    if (infIndex >= totalInfCount) infIndex = 0;
    const auto& rows = localDataMgr->GetLevel_InfModelInstance().GetAllElements();
    // Also ends the search for an empty table, where the cursor has just been set to 0 and there
    // is no row 0.
    if (infIndex < 0 || static_cast<std::size_t>(infIndex) >= rows.size()) break;
    const auto pieces = SplitList(rows[static_cast<std::size_t>(infIndex)]->maps());
    const std::string_view first = pieces.empty() ? std::string_view() : pieces.front();
    if (first.empty()) {
      const bool wasFirstRow = infIndex == 0;
      infIndex = 0;
      if (wasFirstRow) {
        engine::log::Error("Level_Inf: the first row names no group; using the built-in pool");
        break;
      }
      continue;
    }
    int id = 0;
    const bool numeric = ParseListId(first, id);
    // Advances before the group is looked up, so a row with a bad id or a missing group costs one
    // call and is not met again until the next cycle.
    ++infIndex;
    if (numeric) {
      if (const auto* group = localDataMgr->GetLevel_MapItemModelInstance().GetElementById(id)) {
        const auto members = SplitList(group->maps());
        if (!members.empty()) return std::string(Pick(members));
      }
    }
    break;
  }
  // Reached by every path that found no segment, including a missing table store; at(1) throws if
  // the pool has no entry 1.
  const auto& pool = MapConfig::levels_Infinite.at(1);
  return std::to_string(pool[static_cast<std::size_t>(engine::Random::Range(0, static_cast<int>(pool.size())))]);
}

// Relies on rows sorted by ascending hit, because the walk stops at the first row above hitNum.
// With hits 5, 10 and 20, a count of 12 gives the row of 10, and 4 gives null.
const LocalModels::Bean::Mat_Map* DataMgr::GetHitMap(int hitNum) const {
  const LocalModels::Bean::Mat_Map* passed = nullptr;
  for (const auto* row : allMats) {
    if (hitNum < row->hit()) break;
    passed = row;
  }
  return passed;
}

const LocalModels::Bean::Mat_Item* DataMgr::GetHitMat() const {
  if (curMatMap == nullptr || !localDataMgr) return nullptr;
  const auto pieces = SplitList(curMatMap->group());
  if (pieces.empty()) return nullptr;
  int id = 0;
  if (!ParseListId(Pick(pieces), id)) return nullptr;
  return localDataMgr->GetMat_ItemModelInstance().GetElementById(id);
}

void DataMgr::CheckMat(int hitNum) {
  const auto* band = GetHitMap(hitNum);
  // Compares row pointers, so the random theme is drawn once on entering a band and stays put
  // while the combo grows inside it.
  if (band == curMatMap) return;
  // Must come before GetHitMat, which reads the band from curMatMap.
  curMatMap = band;
  curMatItem = GetHitMat();
  if (PlayerCtrl* p = player.Get()) p->CheckColor();
}

void DataMgr::ResetMat() {
  curMatMap = nullptr;
  curMatItem = nullptr;
  if (PlayerCtrl* p = player.Get()) p->CheckColor();
}

// Each pair of digits is one channel: "FF8000" gives 1, about 0.502, 0, and alpha stays at the
// preset 1 because only three pairs are read.
glm::vec4 DataMgr::ConvertHexToRGB(const std::string& strHex) {
  if (strHex.size() != 6 && strHex.size() != 8) return glm::vec4(0.f);
  float channels[4] = {0.f, 0.f, 0.f, 1.f};
  for (std::size_t i = 0; i < strHex.size() / 2; ++i) {
    unsigned value = 0;
    const char* begin = strHex.data() + 2 * i;
    auto [p, ec] = std::from_chars(begin, begin + 2, value, 16);
    // The end pointer is checked too, because from_chars accepts "1G" as 1 and stops at the G
    // without an error.
    if (ec != std::errc() || p != begin + 2) return glm::vec4(0.f);
    channels[i] = static_cast<float>(value) / 255.f;
  }
  return {channels[0], channels[1], channels[2], channels[3]};
}
