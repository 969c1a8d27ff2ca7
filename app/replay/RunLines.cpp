/*
 * Turns a game in play into printed lines by comparing the front screen after a step with the last
 * one noted. Reaching the settlement screen also closes the current run's figures and opens the
 * next run's.
 */
#include "app/replay/RunLines.h"

#include <ostream>

#include "engine/core/Time.h"
#include "game/DataMgr.h"
#include "screens/GameVIew.h"
#include "screens/Settlement_View.h"

namespace stepfight::replay {

RunLines::RunLines(GameHost& host, std::ostream& out) : _host(host), _out(out) { StartRun(); }

void RunLines::StartRun() {
  const DataMgr& data = DataMgr::Instance();
  _run = RunSummary{};
  _run.levelBefore = data.userData.maxLevel;
  _run.goldBefore = data.userData.gold;
  _start = engine::Time::TimeSinceStart();
}

void RunLines::AfterStep() {
  const GameHost::Screens shown = _host.Shown();
  const std::string_view now = _host.FrontOf(shown);
  // Only a change gets past here, so a settlement shown for many frames counts as one run.
  if (now == _front) return;
  const DataMgr& data = DataMgr::Instance();
  // With no front screen the last name stays: A, nothing, A prints A once.
  if (!now.empty()) {
    ScreenLine(_out, _front, now);
    _front = now;
  }
  if (now != "Settlement_View") return;
  _run.levelAfter = data.userData.maxLevel;
  _run.goldAfter = data.userData.gold;
  _run.result = data.gameResult == GameResult::Win ? "win" : "fail";
  _run.bestCombo = shown.game != nullptr ? shown.game->maxScore : shown.settlement->goldNum;
  _run.seconds = engine::Time::TimeSinceStart() - _start;
  RunLine(_out, ++_runs, _run);
  StartRun();
}

}  // namespace stepfight::replay
