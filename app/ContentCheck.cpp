/*
 * Proves that the game's tables and assets can be read before anything runs, stopping at the first
 * fault. Any helper that finds one throws it as a finished line of text, which FindContentProblem
 * catches and returns. The tables go first, once per game type, because the slot rows yield the
 * segment names that the asset pass then loads as prefabs. That pass builds scenes and prefabs and
 * walks their nodes to reach the sounds, effects and skins named inside them. The game type
 * provider is shared state: it is set before each type's tables are opened and cleared again on
 * success and on a reported problem.
 */
#include "app/ContentCheck.h"

#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string_view>
#include <system_error>
#include <vector>

#include "ads/AdCfg.h"
#include "app/Startup.h"
#include "audio/SoundItem.h"
#include "audio/SoundMgr.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/AudioClip.h"
#include "engine/core/Log.h"
#include "engine/core/Material.h"
#include "engine/core/Node.h"
#include "engine/core/Prefab.h"
#include "engine/core/Resources.h"
#include "framework/Config/UiCfg.h"
#include "framework/Config/UrlCfg.h"
#include "framework/Const/SoundDef.h"
#include "game/MapConfig.h"
#include "game/play/Effects.h"
#include "game/play/MapItem.h"
#include "game/ragdoll/RagdollPlayer.h"
#include "screens/UIMgr.h"
#include "tables/ListColumn.h"
#include "tables/LocalModelManager.h"

namespace stepfight {
namespace {

// The first problem found; the check stops there.
struct Problem {
  // Complete except for the context that CheckContent puts in front.
  std::string line;
};

// Being noreturn, this lets Need and Rows end in a call to it without a return value. Problem is
// not a std::exception, so only a handler that names it, like the one in FindContentProblem, or a
// catch-all stops it.
[[noreturn]] void Fail(std::string line) { throw Problem{std::move(line)}; }

std::string NotFound(std::string_view what, std::string_view path) {
  return std::string(what) + " " + std::string(path) + " is not found under the asset roots " +
         ShowRoots(engine::Resources::Roots());
}

// The asset of kind T at `path`; a broken one fails with the loader's own text (file, node,
// field), a missing one with `namedBy` (where the path came from) and `what` it is.
template <class T>
std::shared_ptr<T> Need(std::string_view path, std::string_view what, const std::string& namedBy = "") {
  // LastError is read directly after the failed Load, so its text belongs to this path. An empty
  // text is taken to mean that no file was found, and only then do `namedBy` and the searched
  // roots appear in the message.
  if (auto asset = engine::Resources::Load<T>(path)) return asset;
  if (const std::string& why = engine::Resources::LastError(); !why.empty()) Fail(why);
  Fail(namedBy + NotFound(what, path));
}

// ---- tables ---------------------------------------------------------------------------

// "Pack/ExcelData/<name>" with the extension of the file found, for messages.
std::string TableFile(const std::string& name) {
  const std::string path = "Pack/ExcelData/" + name;
  // When no file resolves, the bare path comes back without an extension, so a message can still
  // name the table.
  auto file = engine::Resources::Resolve(path, engine::AssetKind<engine::TextAsset>::Extensions());
  return file ? path + file->extension().string() : path;
}

// The table's rows, or a failure saying why its file was not read.
template <class Model>
const auto& Rows(Model& model, const std::string& name) {
  // The rows are returned by reference from the model, so the table manager that owns it must
  // outlive their use. A problem is narrowed down in order: no file, an empty file, then the
  // decoder's own text.
  const std::string& problem = model.modelImpl->Problem();
  if (problem.empty()) return model.GetAllElements();
  const std::string path = "Pack/ExcelData/" + name;
  auto file = engine::Resources::Resolve(path, engine::AssetKind<engine::TextAsset>::Extensions());
  if (!file) Fail(NotFound("table", path));
  std::error_code ec;
  // The error code is tested as well, so a file whose size cannot be read is not reported as empty
  // but falls through to the decoder's text.
  if (std::filesystem::file_size(*file, ec) == 0 && !ec) Fail(TableFile(name) + ": empty file");
  Fail(TableFile(name) + ": " + problem);
}

// "<file>: row 3 (ID 7), column maps: " for messages about one cell.
std::string At(const std::string& file, std::size_t index, int id, const char* column) {
  // `index` counts from 0 and the message from 1, so index 2 is shown as row 3.
  return file + ": row " + std::to_string(index + 1) + " (ID " + std::to_string(id) + "), column " + column + ": ";
}

// Ids of a table's rows; a repeated one fails.
template <class RowList>
std::set<int> Ids(const RowList& rows, const std::string& file) {
  std::map<int, std::size_t> seen;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // emplace leaves an existing entry alone, so `it->second` still holds the first row with this
    // ID. With IDs 4, 9, 4 the third row fails with "row 3 (ID 4), column ID: repeats row 1".
    auto [it, fresh] = seen.emplace(rows[i]->ID(), i);
    if (!fresh)
      Fail(At(file, i, rows[i]->ID(), "ID") + "repeats row " + std::to_string(it->second + 1));
  }
  std::set<int> ids;
  for (const auto& [id, row] : seen) ids.insert(id);
  return ids;
}

// A list column whose pieces must be ids that `known` holds (at least one).
void CheckIdList(const std::string& text, const std::set<int>& known, const std::string& at,
                        std::string_view kind, const std::string& table) {
  const auto pieces = LocalModels::SplitList(text);
  if (pieces.empty()) Fail(at + "no " + std::string(kind) + " ids");
  for (std::string_view piece : pieces) {
    int id = 0;
    // Parsing comes before the lookup, so text that is no number and a number that names no row
    // get different messages.
    if (!LocalModels::ParseListId(piece, id))
      Fail(at + "\"" + std::string(piece) + "\" is not a " + std::string(kind) + " id");
    if (!known.count(id)) Fail(at + std::string(kind) + " " + std::to_string(id) + " is not in " + table);
  }
}

// Seconds a level's time limit may be given on top of its computed one.
constexpr int kMaxFlashrun = 3600;

// What the level tables of one game type name: the segments its slots draw from.
struct Segments {
  std::string table;  // the slot table's file, for messages
  std::set<std::string> names;
};

// A game type's level tables.
Segments CheckLevelTables(LocalModels::LocalModelManager& tables) {
  using namespace LocalModels::Bean;
  // These names are asked of row objects, unlike the fixed data_file names of the material tables.
  // FindContentProblem sets the game type before calling this.
  const std::string mapName = Level_Map().GetFilename(), itemName = Level_MapItem().GetFilename(),
                    infName = Level_Inf().GetFilename();
  const auto& levels = Rows(tables.GetLevel_MapModelInstance(), mapName);
  const auto& slots = Rows(tables.GetLevel_MapItemModelInstance(), itemName);
  const auto& cycle = Rows(tables.GetLevel_InfModelInstance(), infName);
  const std::string mapFile = TableFile(mapName), itemFile = TableFile(itemName), infFile = TableFile(infName);

  // Collected first because both the level rows and the cycle rows are checked against these ids.
  const std::set<int> slotIds = Ids(slots, itemFile);
  Segments segments{itemFile, {}};
  for (std::size_t i = 0; i < slots.size(); ++i) {
    const std::string at = At(itemFile, i, slots[i]->ID(), "maps");
    const auto names = LocalModels::SplitList(slots[i]->maps());
    if (names.empty()) Fail(at + "no segment names");
    for (std::string_view name : names) {
      // The name is later appended to a prefab path in CheckAssets, so a slash, dot or space is
      // refused here, as is an empty piece.
      const bool plain = !name.empty() && name.find_first_not_of(
                                              "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ_-") ==
                                              std::string_view::npos;
      if (!plain) Fail(at + "\"" + std::string(name) + "\" is not a segment name");
      // A set, so a segment drawn by several slots is loaded once per game type.
      segments.names.emplace(name);
    }
  }

  if (levels.empty()) Fail(mapFile + ": no levels");
  const int count = static_cast<int>(levels.size());
  // Called only for its failure on a repeated ID. Together with the range test below, it means the
  // IDs are exactly 1 to `count` with no gap, in any row order: three rows numbered 1, 2, 4 fail
  // because 4 is above 3.
  Ids(levels, mapFile);
  for (std::size_t i = 0; i < levels.size(); ++i) {
    const auto& row = *levels[i];
    if (row.ID() < 1 || row.ID() > count)
      Fail(At(mapFile, i, row.ID(), "ID") + "levels are numbered 1 to " + std::to_string(count));
    // Both ends are allowed: 0 and 3600 pass, 3601 fails.
    if (row.Flashrun() < 0 || row.Flashrun() > kMaxFlashrun)
      Fail(At(mapFile, i, row.ID(), "Flashrun") + std::to_string(row.Flashrun()) + " is outside 0 to " +
           std::to_string(kMaxFlashrun));
    CheckIdList(row.maps(), slotIds, At(mapFile, i, row.ID(), "maps"), "slot", itemName);
  }

  Ids(cycle, infFile);
  for (std::size_t i = 0; i < cycle.size(); ++i) {
    const auto pieces = LocalModels::SplitList(cycle[i]->maps());
    // Only the first piece of a cycle row must be a slot id; the later ones are not examined. The
    // empty test keeps front() from being called on an empty list.
    CheckIdList(pieces.empty() ? std::string() : std::string(pieces.front()), slotIds,
           At(infFile, i, cycle[i]->ID(), "maps"), "slot", itemName);
  }
  return segments;
}

bool IsHexColour(const std::string& text) {
  // No leading '#' is accepted: "ff8800" passes, while "#ff8800" has seven characters and fails.
  return (text.size() == 6 || text.size() == 8) && text.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
}

// The colour steps and material sets, shared by both game types.
void CheckMaterialTables(LocalModels::LocalModelManager& tables) {
  using namespace LocalModels::Bean;
  const auto& sets = Rows(tables.GetMat_ItemModelInstance(), Mat_Item::data_file);
  const auto& steps = Rows(tables.GetMat_MapModelInstance(), Mat_Map::data_file);
  const std::string setFile = TableFile(Mat_Item::data_file), stepFile = TableFile(Mat_Map::data_file);

  const std::set<int> setIds = Ids(sets, setFile);
  for (std::size_t i = 0; i < sets.size(); ++i) {
    const Mat_Item& row = *sets[i];
    if (!IsHexColour(row.camera()))
      Fail(At(setFile, i, row.ID(), "camera") + "\"" + row.camera() + "\" is not six or eight hexadecimal digits");
    // Pairs each column's name, for the message, with a pointer to its cell in `row`, so one loop
    // can check all five.
    const std::pair<const char*, const std::string*> materials[] = {{"cube", &row.cube()},
                                                                    {"role", &row.role()},
                                                                    {"enemy", &row.enemy()},
                                                                    {"lastenemy", &row.lastenemy()},
                                                                    {"lastcube", &row.lastcube()}};
    for (const auto& [column, name] : materials) {
      const std::string at = At(setFile, i, row.ID(), column);
      if (name->empty()) Fail(at + "no material name");
      Need<engine::Material>("Materials/" + *name, "material", at);
    }
  }

  Ids(steps, stepFile);
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const Mat_Map& row = *steps[i];
    // Equal neighbours pass. Hits of 0, 10, 10, 5 fail at row 4, because 5 is below 10.
    if (i > 0 && row.hit() < steps[i - 1]->hit())
      Fail(At(stepFile, i, row.ID(), "hit") + std::to_string(row.hit()) + " is below the row before (" +
           std::to_string(steps[i - 1]->hit()) + "); steps go up by hit score");
    if (row.reward() < 0) Fail(At(stepFile, i, row.ID(), "reward") + std::to_string(row.reward()) + " is negative");
    CheckIdList(row.group(), setIds, At(stepFile, i, row.ID(), "group"), "material set", Mat_Item::data_file);
  }
}

// ---- scenes, layouts, prefabs and sounds ----------------------------------------------

// Walks built trees for the assets their components name by path and checks those too.
class References {
 public:
  // `rede`: segments of the game type with one kind of enemy (their skin is npcID).
  void Prefab(const std::string& path, std::string_view what, const std::string& namedBy = "", bool rede = true) {
    auto prefab = Need<engine::Prefab>(path, what, namedBy);
    // The path is recorded before its tree is walked, so prefabs that name each other as effects
    // cannot recurse for ever. A later call for the same path still loads it but does not walk it
    // again, so the `rede` of the first call is the one that counts.
    if (!walked_.insert(path).second) return;
    Walk(*prefab->Build(), prefab->Path() + ".json", "", rede);
  }

  void Scene(const std::string& path) {
    auto scene = Need<engine::SceneAsset>(path, "scene");
    for (const auto& root : scene->Build()) Walk(*root, path + ".json", "", true);
  }

  static void Sound(const std::string& path, const std::string& namedBy = "") {
    Need<engine::AudioClip>(path, "sound", namedBy);
  }

 private:
  void Walk(engine::Node& node, const std::string& file, const std::string& parent, bool rede) {
    // Builds the node's place in the tree for messages, such as "Root/Body/Arm".
    const std::string path = parent.empty() ? node.Name() : parent + "/" + node.Name();
    auto where = [&](const char* field) { return file + ": " + path + ": " + field + ": "; };
    // A source without a clip is accepted; only a path that is given must load. The same holds for
    // the sound names and effects below.
    if (const auto* source = node.GetComponent<engine::audio::AudioSource>();
        source && !source->ClipPath().empty()) {
      Sound(source->ClipPath(), where("AudioSource.clip"));
    }
    if (const auto* item = node.GetComponent<SoundItem>(); item && !item->soundName.empty()) {
      // This field holds a sound's name, not its path, so it goes through GetSoundPath, while a
      // clip path above is used as it stands.
      Sound(Orvex::Config::UrlCfg::GetSoundPath(item->soundName), where("SoundItem.soundName"));
    }
    if (const auto* effect = node.GetComponent<EffectSource>(); effect && !effect->prefab.empty()) {
      // Goes back through Prefab, so the effect's own nodes are walked too and may name further
      // assets.
      Prefab(effect->prefab, "effect", where("EffectSource.prefab"));
    }
    if (const auto* segment = node.GetComponent<MapItem>()) {
      // An npcID of 3 requires "Player/Skin/Skin3". Which of the segment's id fields are read
      // depends on `rede`, so the ids meant for the other kind of game are not checked.
      auto skin = [&](int id, const char* field) {
        Prefab("Player/Skin/Skin" + std::to_string(id), "enemy skin", where(field));
      };
      if (rede) {
        skin(segment->npcID, "MapItem.npcID");
      } else {
        skin(segment->leftNpcID, "MapItem.leftNpcID");
        skin(segment->rightNpcID, "MapItem.rightNpcID");
      }
    }
    for (std::size_t i = 0; i < node.ChildCount(); ++i) Walk(node.Child(i), file, path, rede);
  }

  std::set<std::string> walked_;
};

void CheckAssets(const std::map<GameType, Segments>& segments) {
  References refs;
  refs.Scene("Scenes/Level");
  refs.Prefab("Prefabs/UI/UIRoot", "layout");
  // The panel list is loaded here because the loop below reads it through All().
  Orvex::Config::UiCfg::Load();
  for (const auto& [panel, info] : Orvex::Config::UiCfg::All())
    refs.Prefab(Orvex::Config::UrlCfg::GetUIPrefabsPath(info.Url), "layout");
  const UIMgr screens;  // its table of screen layouts
  for (const auto& [screen, layout] : screens.preDic) refs.Prefab("UI_View/" + layout, "layout of screen " + screen);

  const auto cfg = Need<::GameCfg>(::GameCfg::kDefaultPath, "game configuration");
  Need<::AdCfg>("Config/AdCfg", "ad configuration");
  refs.Prefab("Player/Player", "player");
  refs.Prefab(RagdollPlayer::PrefabPath(), "ragdoll figure");
  refs.Prefab("Player/SkinLabel", "prefab");
  refs.Prefab("Effect/2222111ShieldPurple", "effect");
  for (const char* material : {"Materials/c_0", "Materials/m_0"}) Need<engine::Material>(material, "material");
  for (const auto& [type, named] : segments) {
    const GameTypeData& data = type == GameType::RedeRuri ? cfg->RedeRuriData : cfg->ZuvoDozaData;
    const bool rede = type == GameType::RedeRuri;
    // A segment's prefab path is this prefix plus its name, so the name "12" gives
    // "<MapFoldName>/MapItem12".
    const std::string folder = data.MapFoldName + "/MapItem";
    refs.Prefab(folder + "1", "segment", "", rede);  // what a missing segment falls back to
    for (const std::string& name : named.names)
      refs.Prefab(folder + name, "segment", named.table + ": segment " + name + ": ", rede);
  }
  for (const char* name : kGameSounds) References::Sound(Orvex::Config::UrlCfg::GetSoundPath(name));
  References::Sound(Orvex::Config::UrlCfg::GetSoundPath(Orvex::Const::SoundDef::PopUp));
}

}  // namespace

std::string FindContentProblem() {
  try {
    std::map<GameType, Segments> segments;
    for (GameType type : {GameType::RedeRuri, GameType::ZuvoDoza}) {
      // The lambda copies `type`, so it does not refer to the loop variable after the iteration
      // ends. The provider is in place before the manager is made, and each type gets a fresh
      // manager, so no rows carry over from the other type.
      LocalModels::SetGameTypeProvider([type] { return static_cast<int>(type); });
      LocalModels::LocalModelManager tables;
      segments[type] = CheckLevelTables(tables);
      // The material tables are common to both types, so one pass over them is enough.
      if (type == GameType::RedeRuri) CheckMaterialTables(tables);
    }
    LocalModels::SetGameTypeProvider(nullptr);
    // Runs after both types' tables have passed, since it needs the segment names from each.
    CheckAssets(segments);
  } catch (const Problem& p) {
    LocalModels::SetGameTypeProvider(nullptr);
    return p.line;
  }
  return "";
}

int CheckContent(const std::string& context) {
  // The loaders' own lines would repeat the one line said below.
  engine::log::SetConsoleEnabled(false);
  const std::string problem = FindContentProblem();
  if (!problem.empty()) return CannotStart(context + problem);
  engine::log::SetConsoleEnabled(true);
  return 0;
}

}  // namespace stepfight
