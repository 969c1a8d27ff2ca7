#include "tables/Bean/Beans.h"

#include "tables/GameTypeProvider.h"

namespace LocalModels::Bean {
namespace {
// Level tables exist once per game type: "kj" for game type 0, "kk" for any other.
std::string LevelFile(const char* table) {
  return std::string("Level_") + (CurrentGameType() == 0 ? "kj" : "kk") + "_" + table;
}
}  // namespace

std::string Level_Map::GetFilename() { return LevelFile("Map"); }
std::string Level_MapItem::GetFilename() { return LevelFile("MapItem"); }
std::string Level_Inf::GetFilename() { return LevelFile("Inf"); }
const std::string Mat_Map::data_file = "Mat_Map";
const std::string Mat_Item::data_file = "Mat_Item";

std::string Mat_Map::GetFilename() { return data_file; }
std::string Mat_Item::GetFilename() { return data_file; }

}  // namespace LocalModels::Bean
