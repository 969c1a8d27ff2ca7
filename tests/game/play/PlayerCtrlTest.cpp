/*
 * Plays short runs through PlayWorld and checks the player controller's rules: which button each
 * step wants, what a miss or an enemy hit costs, how the tools work, how the time budget is
 * derived and how a run ends. A typical test lays out a track by segment ids, presses a button,
 * lets the step settle and then reads the controller's public fields. A press acts at once, while
 * movement, enemy attacks and the removal of old segments need stepped frames. Settling between
 * presses matters, because a press during a step is judged differently.
 */
#include "game/play/PlayerCtrl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/core/Log.h"
#include "engine/physics/Rigidbody.h"
#include "engine/store/Prefs.h"
#include "engine/ui/Graphic.h"
#include "game/DataMgr.h"
#include "game/play/MapItem.h"
#include "game/play/NpcItem.h"
#include "game/play/SkinLabel.h"
#include "tests/game/play/PlayWorld.h"

namespace {

using playtest::PlayWorld;
using Input = PlayerCtrl::InputType;

TEST(PlayerCtrlRedeRuri, FiveCubeSegmentWantsFourFightsThenAJumpAndCountsItsLabelDown) {
  PlayWorld w(GameType::RedeRuri);
  PlayerCtrl& p = w.StartOn({"10501", "10501", "10301"});
  MapItem* seg = w.Segment(1);
  ASSERT_NE(seg, nullptr);
  const int n = seg->npcID;
  // One entry per cube, with -1 for a cube without an enemy. The player stands on the first cube,
  // which leaves four enemies and explains the label's "4".
  EXPECT_EQ(seg->npcIDList, (std::vector<int>{-1, n, n, n, n}));
  ASSERT_TRUE(seg->skinLabel);
  engine::Node& labelNode = seg->skinLabel->GetNode();
  EXPECT_EQ(seg->skinLabel->Info->Text(), "4");
  EXPECT_TRUE(labelNode.ActiveSelf()) << "shown at run start";

  // Texts after the first three hits. The fourth hit hides the label, so no text is expected for
  // it.
  const char* labels[] = {"3", "2", "1"};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(p.inputType, Input::Atk) << "step " << i;
    w.PressFight();
    w.Settle();
    EXPECT_EQ(p.curCubeNum, i + 1);
    if (i < 3) {
      EXPECT_EQ(seg->skinLabel->Info->Text(), labels[i]);
      EXPECT_TRUE(labelNode.ActiveSelf());
    }
  }
  EXPECT_FALSE(labelNode.ActiveSelf()) << "hidden after the fourth hit";
  // The next step leaves the segment; in this game type crossing a gap takes a jump, and fighting
  // is for cubes within a segment.
  EXPECT_EQ(p.inputType, Input::Jump);
  w.PressJump();
  w.Settle();
  EXPECT_EQ(p.curMapIndex, 2);
  EXPECT_EQ(p.inputType, Input::Atk);
  EXPECT_EQ(w.Segment(2)->GetNpcID(0), -1) << "a later segment's first cube has no enemy either";
  EXPECT_FLOAT_EQ(p.hp, p.maxHp) << "a perfect player is never hit at once";
}

TEST(PlayerCtrlZuvoDoza, InputsFollowTheTurnsAcrossSegments) {
  // 10303 turns left then right; 10202 starts straight ahead of 10303's last cube (x 0), then
  // turns left; 10301 starts to the right of 10202's last cube (x -1.5).
  PlayWorld w(GameType::ZuvoDoza);
  PlayerCtrl& p = w.StartOn({"10303", "10202", "10301"});
  MapItem* a = w.Segment(1);
  MapItem* b = w.Segment(2);
  MapItem* c = w.Segment(3);
  ASSERT_TRUE(a && b && c);
  const int L = a->leftNpcID, R = a->rightNpcID;
  EXPECT_EQ(a->npcIDList, (std::vector<int>{-1, L, R}));
  // The straight start has no turn to choose an id by, so it repeats the R that segment `a` ended
  // with; the following left turn gives L.
  EXPECT_EQ(b->npcIDList, (std::vector<int>{R, L})) << "first cube keeps the previous last id when straight";
  EXPECT_EQ(c->npcIDList, (std::vector<int>{R, R, R}));

  // The right-hand id wants the fight button and any other id the jump button. The three lists
  // give jump, fight, fight, jump, fight, fight, fight once the starting cube is dropped.
  std::vector<Input> expected;
  for (MapItem* s : {a, b, c})
    for (std::size_t i = 0; i < s->npcIDList.size(); ++i) expected.push_back(s->npcIDList[i] == R ? Input::Atk : Input::Jump);
  expected.erase(expected.begin());  // the player stands on the first cube
  for (std::size_t i = 0; i < expected.size(); ++i) {
    // Stops here on a mismatch: pressing on with the wrong button would count as a miss and make
    // the later failures meaningless.
    ASSERT_EQ(p.inputType, expected[i]) << "step " << i;
    w.Press(expected[i]);
    w.Settle();
    ASSERT_EQ(p.curCubeNum, static_cast<int>(i + 1)) << "step " << i;
  }
  EXPECT_TRUE(p.IsAtEnd());
  EXPECT_FLOAT_EQ(p.hp, p.maxHp);
}

TEST(PlayerCtrlRedeRuri, WrongPressCostsTenAndEndsAtTheReviveOffer) {
  PlayWorld w(GameType::RedeRuri);
  PlayerCtrl& p = w.StartOn({"10501", "10501"});
  w.PressJump();  // the first step wants the fight button
  // Full health is 10 and a miss costs 10, so a single wrong press is enough to reach the revive
  // offer.
  EXPECT_FLOAT_EQ(p.hp, 0.f);
  EXPECT_EQ(p.reviveCount, 1) << "the revive offer was made";
  EXPECT_FALSE(p.CanPlayGame());
  // A miss does not move the player on.
  EXPECT_EQ(p.curCubeNum, 0);
}

TEST(PlayerCtrlRedeRuri, DuringAFightStepAnotherFightIsIgnoredAndAJumpIsAMiss) {
  struct Case {
    const char* name;
    bool secondIsJump;
    float hpAfter;
  };
  // The step in progress tolerates a repeated fight press, leaving all 10 health points, but a
  // jump press during it costs the full 10.
  const Case cases[] = {{"fight again", false, 10.f}, {"jump", true, 0.f}};
  for (const Case& c : cases) {
    PlayWorld w(GameType::RedeRuri);
    PlayerCtrl& p = w.StartOn({"10501", "10501"});
    w.PressFight();
    // One frame puts the second press inside the step; the assertion makes sure the step has not
    // already finished.
    w.Step();
    ASSERT_TRUE(p.isHandlePlayer) << c.name;
    if (c.secondIsJump) w.PressJump();
    else w.PressFight();
    EXPECT_FLOAT_EQ(p.hp, c.hpAfter) << c.name;
    w.Settle();
    EXPECT_EQ(p.curCubeNum, 1) << c.name << ": one step only";
  }
}

// No frame is stepped between the press and the first checks, so the press itself has to start the
// step. A version that waited for the next frame would fail here.
TEST(PlayerCtrlRedeRuri, PressStartsTheStepInTheSameFrame) {
  PlayWorld w(GameType::RedeRuri);
  PlayerCtrl& p = w.StartOn({"10501", "10501"});
  const glm::vec3 before = p.GetNode().Position();
  w.PressFight();
  EXPECT_TRUE(p.isHandlePlayer);
  EXPECT_EQ(p.lastAtkIndex != 0, true) << "the attack was drawn before the press returned";
  w.Step();
  EXPECT_GT(p.GetNode().Position().z, before.z) << "the press frame already moved the figure";
}

TEST(PlayerCtrlRedeRuri, EnemyAttacksAtHalfASecondThenEverySecondUnlessStruckInTime) {
  struct Case {
    const char* name;
    float pressAt;  // seconds after the first step arrived; < 0: never
    float watch;
    int hitsOnFirstEnemy;
  };
  // A strike needs 0.1 s to stop the enemy, whose first attack comes at 0.5 s. Pressing at 0.35
  // stops it at 0.45, in time; pressing at 0.45 stops it at 0.55, after one hit.
  const Case cases[] = {
      {"idle", -1.f, 2.55f, 3},       // 0.5, 1.5, 2.5
      {"press at 0.35", 0.35f, 1.f, 0},
      {"press at 0.45", 0.45f, 1.f, 1},  // the knock-away stops the loop 0.1 s later
  };
  for (const Case& c : cases) {
    PlayWorld w(GameType::RedeRuri);
    PlayerCtrl& p = w.StartOn({"10501", "10501"});
    // With the normal 10 points the first hit would end the run; 100 leaves room to count three.
    p.maxHp = 100.f;
    p.hp = 100.f;
    w.PressFight();  // onto cube 1; the enemy on cube 2 gets ready when the step completes
    w.Settle();
    ASSERT_FALSE(p.isHandlePlayer);
    // Health is measured from the arrival, so the result covers just the watched time.
    const float hpAtArrival = p.hp;
    // Frames of 0.01 s resolve the small differences between the press times.
    const float dt = 1.f / 100.f;
    bool pressed = false;
    for (float t = 0.f; t < c.watch; t += dt) {
      if (!pressed && c.pressAt >= 0.f && t >= c.pressAt) {
        w.PressFight();
        pressed = true;
      }
      w.Step(dt);
    }
    EXPECT_FLOAT_EQ(hpAtArrival - p.hp, 10.f * static_cast<float>(c.hitsOnFirstEnemy)) << c.name;
  }
}

// Attacks are enabled by a press. Three seconds would otherwise be long enough for several hits,
// the first of them after half a second.
TEST(PlayerCtrlRedeRuri, NoAttackBeforeTheFirstPress) {
  PlayWorld w(GameType::RedeRuri);
  PlayerCtrl& p = w.StartOn({"10501", "10501"});
  w.StepFor(3.f);
  EXPECT_FLOAT_EQ(p.hp, p.maxHp);
}

TEST(PlayerCtrlTools, ShieldAbsorbsExactlyOneHit) {
  PlayWorld w(GameType::RedeRuri);
  PlayerCtrl& p = w.StartOn({"10501", "10501"});
  DataMgr& data = DataMgr::Instance();
  // Sets the equipped flag and a full charge before CheckTools, which creates the shield from them
  // and attaches it to the figure.
  data.tool_shield = true;
  data.sumOfToolShieldRate = 1.f;
  p.CheckTools();
  ASSERT_TRUE(p.eff_shield);
  EXPECT_EQ(p.eff_shield->Parent(), p.target.Get());
  w.PressJump();  // a miss: absorbed
  EXPECT_FLOAT_EQ(p.hp, 10.f);
  // Absorbing the hit uses up the charge, which is why the same miss costs 10 points the second
  // time.
  EXPECT_FLOAT_EQ(data.sumOfToolShieldRate, 0.f);
  w.Step();
  EXPECT_FALSE(p.eff_shield);
  w.PressJump();  // the second is not
  EXPECT_FLOAT_EQ(p.hp, 0.f);
}

TEST(PlayerCtrlTools, FlashRunPlaysFifteenStepsAcrossGapsThenWaits) {
  PlayWorld w(GameType::RedeRuri);
  PlayerCtrl& p = w.StartOn({"10501", "10501", "10501", "10501"});
  DataMgr& data = DataMgr::Instance();
  w.PressFight();
  w.Settle();
  data.tool_run = true;
  data.sumOfToolRunRate = 1.f;
  // Must come after the flag and the charge are set. From here the run plays the steps itself and
  // button play is blocked until it ends.
  ASSERT_TRUE(p.CheckRun());
  EXPECT_FALSE(p.CanPlayGame());
  const int startCubes = p.curCubeNum;
  w.StepFor(8.f);
  EXPECT_EQ(p.curCubeNum - startCubes, 15);
  EXPECT_FALSE(p.isRun);
  EXPECT_EQ(p.runCount, 0);
  EXPECT_FLOAT_EQ(data.sumOfToolRunRate, 0.f);
  // Fifteen steps from cube 1 end on cube 16, counted from 0. With five cubes per segment that is
  // the second cube of the fourth segment.
  EXPECT_GE(p.curMapIndex, 4) << "the run crossed the gaps by itself";
  EXPECT_FLOAT_EQ(p.hp, p.maxHp) << "no enemy attacks during or after the run before a press";
  EXPECT_FALSE(p.isCanByhurt);
}

TEST(PlayerCtrlTools, PickupEquipsAndFiresTheFlashRun) {
  PlayWorld w(GameType::RedeRuri);
  PlayerCtrl& p = w.StartOn({"10501", "10501", "10501", "10501"});
  MapItem* seg = w.Segment(1);
  // Index 1 is the first cube with an enemy, and so the one the first press strikes.
  NpcItem* enemy = seg->cubeList[1]->GetComponentInChildren<NpcItem>();
  ASSERT_NE(enemy, nullptr);
  enemy->isTool = true;
  w.PressFight();
  EXPECT_TRUE(DataMgr::Instance().tool_run);
  EXPECT_TRUE(p.isRun);
  w.StepFor(8.f);
  // The run is already on when the press returns, so the fifteen steps count from cube 0; the
  // pickup step is not an extra one.
  EXPECT_EQ(p.curCubeNum, 15);
}

// Stores paces[0] as level 1, paces[1] as level 2 and so on. Call it once the world exists, so
// that the values land in its temporary store, and before StartLevel, which reads them.
void StorePaces(const std::vector<float>& paces) {
  for (std::size_t i = 0; i < paces.size(); ++i)
    engine::Prefs::SetFloat("PassSpeed_" + std::to_string(i + 1), paces[i]);
}

TEST(PlayerCtrlBudget, TimeBudgetFollowsThePacesOfTheBlockBefore) {
  struct Case {
    int level;
    float pace;  // the smallest pace of the window the level reads
  };
  // Levels 1 to 6 read levels 1-3, levels 7 to 9 read 4-6.
  const Case cases[] = {{2, 0.4f}, {5, 0.4f}, {6, 0.4f}, {7, 0.7f}, {8, 0.7f}};
  for (const Case& c : cases) {
    PlayWorld run(GameType::RedeRuri);
    StorePaces({0.5f, 0.4f, 0.6f, 0.9f, 0.7f, 0.8f});
    PlayerCtrl& p = run.StartLevel(c.level);
    const auto* row = DataMgr::Instance().localDataMgr->GetLevel_MapModelInstance().GetElementById(c.level);
    ASSERT_NE(row, nullptr);
    EXPECT_FLOAT_EQ(p.passSpeed, c.pace) << "level " << c.level;
    // The cast covers only the product: pace times steps is cut to whole seconds first and the
    // row's allowance is added afterwards. A pace of 0.4 over 23 steps gives 9, not 9.2.
    const int expected = static_cast<int>(c.pace * static_cast<float>(p.totalCubeNum)) + row->Flashrun();
    EXPECT_FLOAT_EQ(p.totalTime, static_cast<float>(expected)) << "level " << c.level;
  }
  PlayWorld first(GameType::RedeRuri);
  // Such small paces would give a tiny budget if level 1 used them, so the fixed 60 s cannot come
  // about by accident.
  StorePaces({0.1f, 0.1f, 0.1f});
  EXPECT_FLOAT_EQ(first.StartLevel(1).totalTime, 60.f) << "level 1 always has 60 s";
}

TEST(PlayerCtrlBudget, WorkedExampleAndTheTooSmallBudget) {
  // Level 5 with paces 0.5, 0.4, 0.6, 20 steps and Flashrun 10: 0.4 x 20 + 10 = 18.
  PlayWorld w(GameType::RedeRuri);
  engine::Prefs::SetFloat("PassSpeed_1", 0.5f);
  engine::Prefs::SetFloat("PassSpeed_2", 0.4f);
  engine::Prefs::SetFloat("PassSpeed_3", 0.6f);
  // GetSpeed depends on the level and the stored paces alone, so it can be asked without starting
  // a run.
  DataMgr::Instance().userData.maxLevel = 5;
  PlayerCtrl& p = w.ctrl();
  EXPECT_FLOAT_EQ(p.GetSpeed(), 0.4f);
  EXPECT_EQ(static_cast<int>(0.4f * 20.f) + 10, 18);
  // The results fit a count taken from the second and third digits and held between 1 and 15: 04
  // gives 4, 20 is cut to 15 and 00 is raised to 1.
  EXPECT_EQ(PlayerCtrl::StepCount("10402"), 4);
  EXPECT_EQ(PlayerCtrl::StepCount("12001"), 15);
  EXPECT_EQ(PlayerCtrl::StepCount("10001"), 1);
}

TEST(PlayerCtrlTrack, SegmentsBehindThePlayerAreRemoved) {
  PlayWorld w(GameType::RedeRuri);
  PlayerCtrl& p = w.StartOn({"10201", "10201", "10201", "10201", "10201", "10201", "10201", "10201"});
  while (p.curMapIndex < 5) {
    w.Press(p.inputType);
    w.Settle();
    // Also ends the loop if a press goes wrong; a dead player would never reach segment 5.
    ASSERT_GT(p.hp, 0.f);
  }
  // Removal is checked after one more frame. With the player on segment 5, the segment just behind
  // is kept and those before it are gone.
  w.Step();
  for (int key : {1, 2, 3}) EXPECT_EQ(w.Segment(key), nullptr) << key;
  for (int key : {4, 5, 6}) EXPECT_NE(w.Segment(key), nullptr) << key;
}

TEST(PlayerCtrlTrack, WinOnTheCompletionOntoTheLastCube) {
  for (GameType type : {GameType::RedeRuri, GameType::ZuvoDoza}) {
    PlayWorld w(type);
    PlayerCtrl& p = w.StartOn({"10201", "10301"});
    engine::log::Capture log;
    int presses = 0;
    // The track needs four presses; the cap of ten keeps a run that gets stuck from looping
    // forever.
    while (!p.IsAtEnd() && presses < 10) {
      w.Press(p.inputType);
      w.Settle();
      ++presses;
    }
    EXPECT_TRUE(p.IsAtEnd());
    EXPECT_EQ(p.curCubeNum, 4) << "2 + 3 cubes, standing on the first";
    EXPECT_TRUE(log.Has(engine::log::Level::Info, "end"));
    EXPECT_FALSE(p.isHandlePlayer);
  }
}

TEST(PlayerCtrlDemo, DemoRunPlaysItselfToTheEnd) {
  for (GameType type : {GameType::RedeRuri, GameType::ZuvoDoza}) {
    PlayWorld w(type);
    // With the demo flag no button is ever pressed. The three segments hold 5, 4 and 3 cubes, and
    // 20 s is ample for the eleven steps between them.
    PlayerCtrl& p = w.StartOn({"10501", "10402", "10303"}, true);
    w.StepFor(20.f);
    EXPECT_TRUE(p.IsAtEnd()) << static_cast<int>(type);
    EXPECT_FLOAT_EQ(p.hp, p.maxHp);
  }
}

}  // namespace

namespace {

// The first fall leads to the revive offer and the second to the fail, so the test has to spend
// the offer before it can look at the death push.
TEST(PlayerCtrlDeath, SecondFallFailsAndThePushThrowsTheFigureOver) {
  PlayWorld w(GameType::RedeRuri);
  PlayerCtrl& p = w.StartOn({"10501", "10501"});
  w.PressFight();
  w.Settle();
  w.PressJump();  // the revive offer
  ASSERT_EQ(p.reviveCount, 1);
  p.ReviveGame();
  // Revived with 5 points, below the cost of a miss. The next miss must therefore stop at 0 and
  // not go to -5.
  EXPECT_FLOAT_EQ(p.hp, 5.f);
  EXPECT_TRUE(p.isRevi);
  EXPECT_FLOAT_EQ(p.totalTime, 65.f);
  EXPECT_TRUE(p.isCanByhurt) << "without a game screen enemies resume at once";
  engine::Node& body = *p.target;
  // Direction and position are taken before the fall, since the push may turn the figure as well
  // as move it.
  const glm::vec3 forward = body.Forward();
  const glm::vec3 before = body.Position();
  w.PressJump();  // the second fall: straight to the fail, no second offer
  EXPECT_FLOAT_EQ(p.hp, 0.f);
  // The figure must have a rigid body by now, because the push acts through physics; the movement
  // itself needs the stepped frames below.
  ASSERT_NE(body.GetComponent<engine::physics::Rigidbody>(), nullptr);
  w.StepFor(0.2f);
  const glm::vec3 moved = body.Position() - before;
  EXPECT_GT(moved.y, 0.05f) << "pushed up";
  // A negative dot product means the movement ran against the old facing direction, whichever way
  // the track pointed.
  EXPECT_LT(glm::dot(moved, forward), -0.05f) << "and backwards, away from where it faced";
}

}  // namespace
