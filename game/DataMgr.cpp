#include "game/DataMgr.h"

#include <algorithm>
#include <limits>

#include "engine/core/EngineState.h"
#include "engine/core/SceneManager.h"
#include "game/EventMgr.h"

namespace {

// a + b kept within [0, max of T]: stocks and gold never go below 0 and never wrap.
template <class T>
T AddAtLeastZero(T a, T b) {
  T sum{};
  if (__builtin_add_overflow(a, b, &sum)) return b > 0 ? std::numeric_limits<T>::max() : T{0};
  return std::max(sum, T{0});
}

float AddCharge(float charge, float a) { return std::clamp(charge + a, 0.f, 1.f); }

}  // namespace

namespace {
struct GameData {
  DataMgr data;
  bool initialised = false;
};
}  // namespace

DataMgr& DataMgr::Instance() {
  GameData& part = engine::EngineState::Part<GameData>();
  if (!part.initialised) {
    // Counts as made before Init, so that anything Init reaches sees this instance.
    part.initialised = true;
    part.data.Init();
  }
  return part.data;
}

void DataMgr::Init() {
  // The level tables are named after the game type current when each is first read.
  LocalModels::SetGameTypeProvider([] { return static_cast<int>(MapConfig::Current().GameTypeCur); });
  localDataMgr = std::make_unique<LocalModels::LocalModelManager>();
  totalLevelCount = static_cast<int>(localDataMgr->GetLevel_MapModelInstance().GetAllElements().size());
  userData = UserData();
  userData.Init();
  allMats.clear();
  for (const auto& row : localDataMgr->GetMat_MapModelInstance().GetAllElements()) allMats.push_back(row.get());
  totalInfCount = static_cast<int>(localDataMgr->GetLevel_InfModelInstance().GetAllElements().size());
  // Read now as well, so that all three level tables are of the type current at creation.
  localDataMgr->GetLevel_MapItemModelInstance();
}

void DataMgr::InitGame() {
  tool_run = false;
  tool_shield = false;
  sumOfToolRunRate = 0.f;
  sumOfToolShieldRate = 0.f;
  curMatItem = nullptr;
  curMatMap = nullptr;
  infIndex = 0;
  gameResult = GameResult::Start;
}

bool DataMgr::HasNextLevel() const { return totalLevelCount >= userData.maxLevel + 1; }

void DataMgr::UpgradeLevel() {
  userData.maxLevel = AddAtLeastZero(userData.maxLevel, 1);  // a stored maximum does not wrap
  userData.SaveLevel();
}

void DataMgr::RestartGame() {
  isShowMainView = false;
  ChangeScene();
}

void DataMgr::NextLevel() { RestartGame(); }

void DataMgr::GoHome() {
  isShowMainView = true;
  ChangeScene();
}

void DataMgr::ChangeScene() { engine::SceneManager::Load("Level"); }

void DataMgr::ChangeGold(std::int64_t num) {
  userData.gold = AddAtLeastZero(userData.gold, num);
  userData.SaveGold();
  EventMgr::Invoke(EventNames::ChangeGold, std::any(userData.gold));
}

void DataMgr::ChangeTool_run(int num) {
  userData.tool_run = AddAtLeastZero(userData.tool_run, num);
  userData.SaveTools();
}

void DataMgr::ChangeTool_shield(int num) {
  userData.tool_shield = AddAtLeastZero(userData.tool_shield, num);
  userData.SaveTools();
}

void DataMgr::AddTool_run(float a) {
  if (tool_run) sumOfToolRunRate = AddCharge(sumOfToolRunRate, a);
}

void DataMgr::AddTool_shield(float a) {
  if (tool_shield) sumOfToolShieldRate = AddCharge(sumOfToolShieldRate, a);
}

void DataMgr::ResetTool_run() { sumOfToolRunRate = 0.f; }

void DataMgr::ResetTool_shield() { sumOfToolShieldRate = 0.f; }
