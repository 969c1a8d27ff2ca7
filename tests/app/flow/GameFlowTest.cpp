// The whole game on the real scene, driven by pointer presses through the UI raycast, with a
// temporary preference store: menu, guide, level, revive, settlement, reloads, shop, settings.
#include <gtest/gtest.h>

#include <fcntl.h>

#include <csignal>
#include <cstdio>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "app/autoplay/Autoplay.h"
#include "app/autoplay/GameHost.h"
#include "audio/SoundMgr.h"
#include "engine/audio/AudioDevice.h"
#include "engine/core/Input.h"
#include "engine/core/Time.h"
#include "engine/device/DesktopRuntime.h"
#include "engine/device/FakeDevice.h"
#include "engine/store/Prefs.h"
#include "engine/tween/Tween.h"
#include "game/DataMgr.h"
#include "game/play/PlayerCtrl.h"
#include "screens/GameVIew.h"
#include "screens/MainView.h"
#include "screens/Prop_View.h"
#include "screens/Revive_View.h"
#include "screens/Settings_View.h"
#include "screens/Settlement_View.h"
#include "screens/UIMgr.h"
#include "tests/app/flow/FlowFixture.h"
#include "tests/support/TempDir.h"

namespace {

// Plays the game on the real scene and compares what the screens show with DataMgr's state and the
// stored preferences. The fixture's presses and frame steps move the game on, and Until waits for
// a screen to open or go. SetProgress and Restart build a new host, and a scene reload replaces
// the screens, so a screen pointer taken before either must be fetched again. A reload keeps
// DataMgr, while a restart loads it again from the store. The crash test at the end stands apart:
// it runs the program as a child process and reads the child's store after killing it.
class GameFlowTest : public flowtest::FlowFixture {};

TEST_F(GameFlowTest, FirstLaunchShowsTheMenuThenTheLevelWithTheFightGuide) {
  MainView* menu = host->Menu();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(host->Front(), "MainView");
  // With no progress stored the player is at level 1, so the first item carries the number 1 and
  // is the lit one.
  EXPECT_EQ(menu->lvlItems[0].tx_lvl->Text(), "1");
  EXPECT_TRUE(menu->lvlItems[0].im_light->Enabled());
  EXPECT_FALSE(menu->lvlItems[1].im_light->Enabled());
  EXPECT_EQ(menu->tx_gold->Text(), "0");
  EXPECT_FALSE(menu->btnInf->GetNode().Parent()->ActiveSelf());  // infinite mode hidden
  EXPECT_TRUE(DataMgr::Instance().userData.IsFirstEnterGame);

  Press(menu->btnStart.Get());
  EXPECT_TRUE(menu->black->ActiveSelf());
  // The boot was load 1. The press has only raised the cover so far; the reload that brings the
  // level makes it 2.
  EXPECT_EQ(host->SceneLoads(), 1);
  ASSERT_TRUE(Until([&] { return host->Game() != nullptr; }, 3.f));
  EXPECT_EQ(host->SceneLoads(), 2);
  EXPECT_EQ(host->Menu(), nullptr);
  // The guide is the parent node of its button. ActiveInHierarchy also requires its ancestors to
  // be active, so this shows the guide is really on screen.
  engine::Node* guide = View().btn_newUser_fight->GetNode().Parent();
  EXPECT_TRUE(guide->ActiveInHierarchy());
  EXPECT_TRUE(View().isSaveNewUserFight);
  // The guide's button over the fight button takes the first press.
  Press(Icon(false));
  EXPECT_FALSE(guide->ActiveSelf());
  EXPECT_TRUE(Player().isStartGame);
}

// Starts without SetProgress, at level 1 with 0 gold, so the total after the settlement equals the
// reward alone.
TEST_F(GameFlowTest, AWonLevelPaysTheSettlementGoldAdvancesOnceAndReloadsIntoTheNext) {
  EnterLevel();
  PlayToSettlement();
  DataMgr& data = DataMgr::Instance();
  // Valid only until the press on btn_next, which reloads the scene; nothing below that press uses
  // it.
  Settlement_View& s = *host->Settlement();
  EXPECT_EQ(data.gameResult, GameResult::Win);
  EXPECT_EQ(data.userData.maxLevel, 2);
  EXPECT_EQ(engine::Prefs::GetInt("MaxLevel"), 2);
  const int best = View().maxScore;
  // With a best combo of 0 the gold checks below would hold even if nothing had been paid.
  ASSERT_GT(best, 0);
  EXPECT_EQ(s.goldNum, best);
  EXPECT_EQ(data.userData.gold, best);
  EXPECT_EQ(engine::Prefs::GetString("Gold"), std::to_string(best));
  EXPECT_EQ(s.tx_goldReward->Text(), "COINS " + std::to_string(best));
  EXPECT_EQ(s.tx_gold->Text(), std::to_string(best));
  EXPECT_EQ(View().tx_gold->Text(), std::to_string(best));  // the game screen heard it too
  EXPECT_EQ(engine::Prefs::GetInt("NewUser_Fight"), 1);      // the guide counts as done
  // The last clip played, so no other sound may start between the settlement's opening and this
  // line.
  EXPECT_EQ(engine::audio::AudioDevice::History().back().clip, "Sound/So_victory");

  Press(s.btn_next.Get());
  // Boot, entering the level and this reload make 3 loads. Waiting for the count as well matters
  // because Game() may still return the old screen just after the press.
  ASSERT_TRUE(Until([&] { return host->SceneLoads() == 3 && host->Game() != nullptr; }, 2.f));
  EXPECT_EQ(host->Menu(), nullptr);
  EXPECT_EQ(View().tx_level->Text(), "2");
  EXPECT_EQ(data.userData.maxLevel, 2);  // advanced once only
}

TEST_F(GameFlowTest, AFailedRunOffersTheReviveOnceAndAGoldReviveContinuesWithFivePoints) {
  SetProgress(2, 700);
  EnterLevel();
  // A wrong first press: the miss costs the whole health, the revive offer opens.
  Press(Icon(true));
  // ASSERT rather than EXPECT, because the next line dereferences the offer.
  ASSERT_TRUE(Until([&] { return host->Revive() != nullptr; }, 2.f));
  Revive_View& offer = *host->Revive();
  EXPECT_EQ(offer.tx_gold->Text(), "300");
  EXPECT_EQ(offer.tx_gold->Color(), glm::vec4(1.f));
  Press(offer.btnGold.Get());
  DataMgr& data = DataMgr::Instance();
  // Asks the host again instead of using `offer`, whose screen is gone after the purchase. The
  // price of 300 leaves 400 of the 700 gold.
  EXPECT_EQ(host->Revive(), nullptr);
  EXPECT_EQ(data.userData.gold, 400);
  EXPECT_FLOAT_EQ(Player().hp, 5.f);
  EXPECT_TRUE(View().btn_fight->GetNode().ActiveSelf());
  // The next death fails the run without a second offer.
  Frames(30);
  // WrongIcon looks at what the track wants now, so the press is a miss wherever the revived
  // player stands. Nobody presses skip afterwards: the settlement has to come by itself.
  Press(WrongIcon());
  ASSERT_TRUE(Until([&] { return host->Settlement() != nullptr; }, 3.f));
  EXPECT_EQ(data.gameResult, GameResult::Fail);
  EXPECT_EQ(data.userData.maxLevel, 2);
}

TEST_F(GameFlowTest, ADeclinedReviveFailsAndTooLittleGoldLeavesOnlyTheSkip) {
  // One coin short of the price of 300, the nearest amount that must still be refused.
  SetProgress(2, 299);
  EnterLevel();
  Press(Icon(true));
  ASSERT_TRUE(Until([&] { return host->Revive() != nullptr; }, 2.f));
  Revive_View& offer = *host->Revive();
  EXPECT_EQ(offer.tx_gold->Color(), glm::vec4(1, 0, 0, 1));
  Press(offer.btnGold.Get());  // dim and inert
  EXPECT_NE(host->Revive(), nullptr);
  Press(offer.btnVideo.Get());  // no ad network: nothing happens
  EXPECT_NE(host->Revive(), nullptr);
  Press(offer.btnSkip.Get());
  ASSERT_TRUE(Until([&] { return host->Settlement() != nullptr; }, 2.f));
  DataMgr& data = DataMgr::Instance();
  EXPECT_EQ(data.gameResult, GameResult::Fail);
  EXPECT_EQ(data.userData.gold, 299);  // a combo of 0 pays 0
  EXPECT_EQ(host->Settlement()->tx_goldReward->Text(), "COINS 0");
  EXPECT_EQ(engine::audio::AudioDevice::History().back().clip, "Sound/So_fail");
  // Retry plays the same level at once; home goes back to the menu.
  Press(host->Settlement()->btn_next.Get());
  // SetProgress built a new host, so the count began again: boot 1, entering the level 2, this
  // retry 3 and the way home 4.
  ASSERT_TRUE(Until([&] { return host->SceneLoads() == 3 && host->Game() != nullptr; }, 2.f));
  EXPECT_EQ(View().tx_level->Text(), "2");
  Press(Icon(true));
  // The retry is a new run, so it gets its own revive offer although the previous run's was
  // declined.
  ASSERT_TRUE(Until([&] { return host->Revive() != nullptr; }, 2.f));
  Press(host->Revive()->btnSkip.Get());
  ASSERT_TRUE(Until([&] { return host->Settlement() != nullptr; }, 2.f));
  Press(host->Settlement()->home.Get());
  ASSERT_TRUE(Until([&] { return host->SceneLoads() == 4 && host->Menu() != nullptr; }, 2.f));
  EXPECT_EQ(host->Front(), "MainView");
  EXPECT_EQ(host->Menu()->lvlItems[1].tx_lvl->Text(), "2");
}

TEST_F(GameFlowTest, FromLevelSixTheShopOpensFirstAndOnlyItsStartCommits) {
  SetProgress(6, 200);
  // SetProgress has already loaded the store, so these stocks reach the game only through the
  // Restart below.
  engine::Prefs::SetInt("Tool_shield", 0);
  engine::Prefs::SetInt("Tool_run", 0);
  Restart();
  EnterLevel();
  Prop_View* shop = host->Shop();
  ASSERT_NE(shop, nullptr);
  EXPECT_EQ(host->Front(), "Prop_View");
  EXPECT_FALSE(View().btn_fight->GetNode().ActiveSelf());  // play buttons wait for the shop
  Press(shop->tool_shield->btn.Get());
  // The choice costs 150, and the shop shows 200 - 150 = 50 as its own running amount. DataMgr's
  // gold stays at 200 until the shop's start button commits it.
  EXPECT_EQ(shop->CurGold(), 50);
  DataMgr& data = DataMgr::Instance();
  EXPECT_EQ(data.userData.gold, 200);
  // Leaving without starting (home from the pause page reloads): nothing is spent.
  data.GoHome();
  ASSERT_TRUE(Until([&] { return host->Menu() != nullptr; }, 2.f));
  EXPECT_EQ(data.userData.gold, 200);
  EXPECT_EQ(engine::Prefs::GetString("Gold"), "200");

  EnterLevel();
  // The reload replaced the shop, so the pointer from the first visit must not be used. The
  // earlier choice is gone too, and the shield is picked again.
  shop = host->Shop();
  Press(shop->tool_shield->btn.Get());
  Press(shop->BtnStart.Get());
  EXPECT_EQ(data.userData.gold, 50);
  EXPECT_TRUE(data.tool_shield);
  EXPECT_TRUE(View().btn_fight->GetNode().ActiveSelf());
  EXPECT_TRUE(View().tool_shield->ActiveSelf());
  // A shield taken into the level starts with a full charge.
  EXPECT_FLOAT_EQ(data.sumOfToolShieldRate, 1.f);

  // A stocked tool is free.
  engine::Prefs::SetInt("Tool_shield", 2);
  Restart();
  EnterLevel();
  Press(host->Shop()->tool_shield->btn.Get());
  Press(host->Shop()->BtnStart.Get());
  // DataMgr is fetched again because of the Restart. Gold stays at the 50 left by the purchase,
  // and the stock goes from 2 to 1.
  EXPECT_EQ(DataMgr::Instance().userData.gold, 50);
  EXPECT_EQ(DataMgr::Instance().userData.tool_shield, 1);
}

TEST_F(GameFlowTest, TheHostShowsTheScreensTheManagerHoldsNow) {
  // The host remembers what it found between frames; screens opened and replaced between its
  // questions (outside any frame), or closed, are still seen as they are.
  EXPECT_EQ(host->Settings(), nullptr);
  UIMgr& ui = *UIMgr::Instance();
  Settings_View* first = ui.Open<Settings_View>();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(host->Settings(), first);
  EXPECT_EQ(host->Front(), "Settings_View");
  // No frame runs between this call and the question below, so the host cannot rely on a per-frame
  // refresh to notice the new screen.
  Settings_View* second = ui.Open<Settings_View>();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(host->Settings(), second);
  second->Close();  // animated: gone a moment later
  ASSERT_TRUE(Until([&] { return host->Settings() == nullptr; }, 1.f));
  EXPECT_EQ(host->Front(), "MainView");
  // Asks while no settings screen is open, so a remembered "none" would show up as a failure two
  // lines below, after the screen is opened without a frame between.
  EXPECT_EQ(host->Settings(), nullptr);
  EXPECT_NE(ui.Open<Settings_View>(), nullptr);
  EXPECT_NE(host->Settings(), nullptr);
}

TEST_F(GameFlowTest, SoundAndVibrationSwitchesAreObeyedAndPersist) {
  engine::Prefs::SetInt("NewUser_Fight", 1);  // no guide holding the presses
  engine::Prefs::SetInt("NewUser_Jump", 1);
  MainView* menu = host->Menu();
  Press(menu->btnSetting.Get());
  Settings_View* settings = host->Settings();
  ASSERT_NE(settings, nullptr);
  Frames(15);  // the pop-in
  // The sign nodes mark the off state: hidden while sound is on, shown once the press has stored
  // 0.
  EXPECT_FALSE(settings->signSound->ActiveSelf());
  Press(settings->btnSound.Get());
  Press(settings->btnVib.Get());
  EXPECT_TRUE(settings->signSound->ActiveSelf());
  EXPECT_TRUE(settings->signVib->ActiveSelf());
  EXPECT_EQ(engine::Prefs::GetInt("Sound"), 0);
  EXPECT_EQ(engine::Prefs::GetInt("Vib"), 0);
  Press(settings->btnClose.Get());
  ASSERT_TRUE(Until([&] { return host->Settings() == nullptr; }, 1.f));

  struct Case {
    const char* how;
    std::function<void()> restart;
  };
  // The reload checks that the running state keeps the switches, the restart that they are read
  // back from the store. Both go through the same play below.
  for (const Case& c : {Case{"scene reload", [&] { DataMgr::Instance().GoHome(); }},
                        Case{"process restart", [&] {
                               prefs.Reopen();
                               Restart();
                             }}}) {
    SCOPED_TRACE(c.how);
    c.restart();
    ASSERT_TRUE(Until([&] { return host->Menu() != nullptr; }, 2.f));
    EXPECT_FALSE(DataMgr::Instance().userData.sound);
    EXPECT_FALSE(DataMgr::Instance().userData.vib);
    // Cleared before entering the level, so the history also covers the start of the music there.
    engine::audio::AudioDevice::ClearHistory();
    engine::VibrationLog::Clear();
    EnterLevel();
    // Music runs silent; effects and vibrations stay off through hits and misses.
    EXPECT_EQ(SoundMgr::Instance()->asourcebg->Volume(), 0.f);
    Press(Icon(false));
    Frames(30);
    Press(WrongIcon());
    Frames(10);
    // Any effect in the history fails here by its clip name, and music played audibly fails by its
    // volume.
    for (const auto& r : engine::audio::AudioDevice::History()) {
      EXPECT_TRUE(r.clip == "Sound/Bg_music" && r.volume == 0.f) << r.clip;
    }
    EXPECT_EQ(engine::VibrationLog::Count(), 0u);
    // Brings the menu back for the next case, or for the part after the loop.
    DataMgr::Instance().GoHome();
  }

  // Switched back on from the menu: audible at once, and the next miss vibrates 100 ms.
  ASSERT_TRUE(Until([&] { return host->Menu() != nullptr; }, 2.f));
  Press(host->Menu()->btnSetting.Get());
  Frames(15);
  Press(host->Settings()->btnSound.Get());
  Press(host->Settings()->btnVib.Get());
  EXPECT_EQ(SoundMgr::Instance()->asourcebg->Volume(), 1.f);
  Press(host->Settings()->btnClose.Get());
  Frames(20);
  EnterLevel();
  // Cleared after entering the level, so the exact comparison below sees only the one right press:
  // a single entry of 20.
  engine::VibrationLog::Clear();
  Press(Icon(false));
  Frames(30);
  EXPECT_EQ(engine::VibrationLog::Recent(), std::vector<std::int64_t>{20});  // a step
  Press(WrongIcon());
  Frames(5);
  EXPECT_EQ(engine::VibrationLog::Recent().back(), 100);  // a miss
}

TEST_F(GameFlowTest, ThePrivacyPageOpensThroughTheBrowserWithTheConfiguredAddress) {
  Press(host->Menu()->btnSetting.Get());
  Frames(15);
  Press(host->Settings()->btnPrivacy.Get());
  // ASSERT, since the lines below index the list and it is empty if the button opened nothing.
  ASSERT_EQ(browser->opened.size(), 1u);
  EXPECT_EQ(browser->opened[0], Settings_View::PrivacyUrl);
  EXPECT_NE(browser->opened[0].find("/privacy.html"), std::string::npos);
}

TEST_F(GameFlowTest, GoldLabelsFollowChangeGoldOnlyWhileTheirScreensAreEnabled) {
  SetProgress(2, 100);
  EnterLevel();
  DataMgr& data = DataMgr::Instance();
  data.ChangeGold(5);
  EXPECT_EQ(View().tx_gold->Text(), "105");
  // While disabled, the view misses the change to 110 and its label stays at 105. Once enabled
  // again, the next change shows the full total: 110 + 1 = 111, not 106.
  View().SetEnabled(false);
  data.ChangeGold(5);
  EXPECT_EQ(View().tx_gold->Text(), "105");
  View().SetEnabled(true);
  data.ChangeGold(1);
  EXPECT_EQ(View().tx_gold->Text(), "111");
}

// The program is killed (SIGKILL) right after a settlement paid its gold; the next start
// finds the gold and the level.
TEST(CrashTest, GoldAndLevelPaidAtASettlementSurviveAKill) {
  sftest::TempDir dir;
  // Built before the fork, so the child needs no allocation between fork and exec.
  const std::string store = (dir / "prefs.db").string();
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The program's standard output becomes the pipe. Both original descriptors can then be
    // closed, as the duplicate keeps the write end open.
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    close(out[1]);
    const int devnull = open("/dev/null", O_WRONLY);
    if (devnull >= 0) dup2(devnull, STDERR_FILENO);
    // Three runs are asked for so that the program still has work to do when the first run's line
    // gets it killed. The cast gives the variadic call a terminator of pointer type.
    execl(SF_PROGRAM, SF_PROGRAM, "--headless", "--runs", "3", "--prefs", store.c_str(), static_cast<char*>(nullptr));
    // Reached only if execl fails. _exit leaves without running the test process's exit handlers
    // or flushing its copied buffers; the parent then sees end of file and no run line.
    _exit(127);
  }
  // While the parent held the write end, fgets would never see end of file, and a child that ended
  // without a run would hang the loop.
  close(out[1]);
  FILE* lines = fdopen(out[0], "r");
  char buf[4096];
  std::string runLine;
  while (fgets(buf, sizeof buf, lines) != nullptr) {
    // Kills at the first run line, so gold and level must already be in the store when the program
    // prints it. The line must fit in the buffer, since the piece kept here is parsed as a whole
    // JSON object.
    if (std::string(buf).find("\"event\":\"run\"") != std::string::npos) {
      runLine = buf;
      kill(child, SIGKILL);
      break;
    }
  }
  int status = 0;
  // Waits for the child to be gone before its store is opened, and reaps it before an assertion
  // can leave the test.
  waitpid(child, &status, 0);
  fclose(lines);
  ASSERT_FALSE(runLine.empty()) << "the program finished no run";
  // A child that had already exited normally would also have a run line, but it would not show
  // that the data survives a kill.
  ASSERT_TRUE(WIFSIGNALED(status));
  const auto run = nlohmann::json::parse(runLine);

  // A separate store object on the same path, so the values come from what the child left on disk.
  engine::PrefStore after(store);
  EXPECT_EQ(after.GetInt("MaxLevel"), run["levelAfter"].get<int>());
  EXPECT_EQ(after.GetString("Gold"), std::to_string(run["goldAfter"].get<long long>()));
  // Rules out a run that paid nothing, for which the comparison above would prove little.
  EXPECT_GT(run["goldAfter"].get<long long>(), 0);
}

}  // namespace
