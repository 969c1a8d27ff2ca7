// Rules of a run that only show over many steps or at one moment: attack indexes, the flash-run's
// pace, knocked enemies, enemy facing, segment labels, the death animation, the miss report and
// the enemies' own animation hook.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ads/AdTypes.h"
#include "ads/MiGameSDKManager.h"
#include "engine/anim/Animator.h"
#include "engine/core/Prefab.h"
#include "engine/core/Resources.h"
#include "engine/core/Time.h"
#include "game/DataMgr.h"
#include "game/play/MapItem.h"
#include "game/play/NpcItem.h"
#include "game/play/SkinLabel.h"
#include "tests/game/play/PlayWorld.h"

namespace {

using playtest::PlayWorld;
using Input = PlayerCtrl::InputType;

// Gives null for an index outside the segment, for an empty slot and for a cube without an enemy,
// so callers can pass an index without checking it first.
NpcItem* EnemyOn(MapItem& seg, int cube) {
  if (cube < 0 || cube >= static_cast<int>(seg.cubeList.size()) || !seg.cubeList[static_cast<std::size_t>(cube)]) return nullptr;
  return seg.cubeList[static_cast<std::size_t>(cube)]->GetComponentInChildren<NpcItem>();
}

TEST(PlayEdgeCases, ConsecutiveAttacksNeverRepeatTheirIndex) {
  // The index is drawn at random, so a single seed could miss a repeat by luck.
  for (std::uint64_t seed : {1u, 2u, 3u, 11u, 42u}) {
    PlayWorld w(GameType::RedeRuri, seed);
    // Segment 10501 takes four attacks and then a jump to the next one. Six of them give the 24
    // attacks expected below.
    PlayerCtrl& p = w.StartOn({"10501", "10501", "10501", "10501", "10501", "10501"});
    std::vector<int> indexes;
    while (!p.IsAtEnd()) {
      const bool attack = p.inputType == Input::Atk;
      w.Press(p.inputType);
      if (attack) indexes.push_back(p.lastAtkIndex);  // drawn as the press starts the step
      w.Settle();
      // A player without health would not reach the end, so the test stops here instead of looping
      // on.
      ASSERT_GT(p.hp, 0.f);
    }
    ASSERT_EQ(indexes.size(), 24u) << "seed " << seed;
    for (std::size_t i = 0; i < indexes.size(); ++i) {
      EXPECT_GE(indexes[i], 1);
      EXPECT_LE(indexes[i], 6);
      // Only attacks are recorded, so the last attack of one segment is compared directly with the
      // first of the next.
      if (i > 0) EXPECT_NE(indexes[i], indexes[i - 1]) << "seed " << seed << ", attack " << i << " (across jumps too)";
    }
  }
}

TEST(PlayEdgeCases, AFlashRunTakesEveryStepAtOnceJumpsIncluded) {
  struct Case {
    const char* what;
    int stepsBefore;  // pressed before the run fires
    bool jumpFirst;   // the run starts on a segment's last cube
  };
  // Four steps use up the attacks of the first segment and leave the player on its last cube,
  // where the next input is a jump.
  const Case cases[] = {{"from the first cube", 0, false}, {"from mid-segment", 2, false}, {"from a last cube", 4, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlayWorld w(GameType::RedeRuri);
    PlayerCtrl& p = w.StartOn({"10501", "10501", "10501", "10501", "10501", "10501"});
    // Short frames keep the rounding small. Fifteen moves can each run over by one frame, 0.025 s
    // in all, so with the extra 0.02 s the allowance stays well under one 0.2 s pause.
    const float dt = 1.f / 600.f;
    for (int i = 0; i < c.stepsBefore; ++i) {
      w.Press(p.inputType);
      // Waits for the step to finish, for at most 600 frames or one second, so that a stuck step
      // cannot hang the test.
      for (int f = 0; f < 600 && p.isHandlePlayer; ++f) w.Step(dt);
    }
    ASSERT_EQ(p.inputType == Input::Jump, c.jumpFirst);
    DataMgr& data = DataMgr::Instance();
    data.tool_run = true;
    data.sumOfToolRunRate = 1.f;
    // Segment and time are noted before CheckRun, so the measured time includes the run's first
    // frame.
    const int segment = p.curMapIndex;
    const double start = engine::Time::TimeSinceStart();
    ASSERT_TRUE(p.CheckRun());
    if (c.jumpFirst) {
      w.Step(dt);
      EXPECT_EQ(p.curMapIndex, segment + 1) << "the jump is under way in the run's first frame";
    }
    // The limit is ten seconds of frames, against the three seconds the run should take.
    for (int f = 0; f < 6000 && p.isRun; ++f) w.Step(dt);
    ASSERT_FALSE(p.isRun);
    const double took = engine::Time::TimeSinceStart() - start;
    // 15 moves of 0.2 s; a single 0.2 s pause before a jump would show.
    EXPECT_NEAR(took, 15 * 0.2, 15 * dt + 0.02);
    // The cube count goes on across segments: four steps before the run and fifteen in it give 19.
    EXPECT_EQ(p.curCubeNum, c.stepsBefore + 15);
  }
}

TEST(PlayEdgeCases, AStruckEnemyGoesFiveSecondsAfterTheStrikeWhileThePlayerStandsStill) {
  struct Case {
    float after;
    bool present;
  };
  // 4.8 s and 5.2 s lie on either side of the five-second mark. Each case has a world of its own,
  // so the time is counted from a fresh strike.
  for (const Case& c : {Case{0.5f, true}, Case{4.8f, true}, Case{5.2f, false}}) {
    PlayWorld w(GameType::RedeRuri);
    PlayerCtrl& p = w.StartOn({"10501", "10501"});
    p.maxHp = p.hp = 1000.f;  // the next enemy's attacks change nothing here
    // The player starts on cube 0, so the first press strikes the enemy on cube 1.
    NpcItem* enemy = EnemyOn(*w.Segment(1), 1);
    ASSERT_NE(enemy, nullptr);
    // The reference turns false once the node is destroyed, which a plain pointer could not show.
    engine::Ref<engine::Node> node(&enemy->GetNode());
    w.PressFight();
    w.StepFor(c.after);
    EXPECT_EQ(static_cast<bool>(node), c.present) << c.after << " s";
    // The player has made only the one step, so the enemy's removal does not depend on moving on.
    EXPECT_EQ(p.curCubeNum, 1);
  }
}

TEST(PlayEdgeCases, TheEnemyAheadFacesAwayFromThePlayer) {
  struct Case {
    GameType type;
    std::vector<std::string> track;
  };
  const Case cases[] = {{GameType::RedeRuri, {"10501", "10301"}}, {GameType::ZuvoDoza, {"10303", "10202", "10301"}}};
  for (const Case& c : cases) {
    PlayWorld w(c.type);
    PlayerCtrl& p = w.StartOn(c.track);
    for (int step = 0; step < 5 && !p.IsAtEnd(); ++step) {
      MapItem* seg = w.Segment(p.curMapIndex);
      ASSERT_NE(seg, nullptr);
      // Steps where the cube ahead holds no enemy are passed over.
      if (NpcItem* enemy = EnemyOn(*seg, seg->curIndex)) {
        glm::vec3 toPlayer = p.GetNode().Position() - enemy->GetNode().Position();
        // Height is dropped so that only the direction on the ground counts. For unit vectors a
        // dot product of -1 means exactly opposite, so the enemy's back is to the player.
        toPlayer.y = 0.f;
        const glm::vec3 forward = enemy->GetNode().Forward();
        EXPECT_NEAR(forward.y, 0.f, 1e-4f);
        EXPECT_NEAR(glm::dot(glm::normalize(toPlayer), forward), -1.f, 1e-3f)
            << "type " << static_cast<int>(c.type) << ", step " << step;
      }
      w.Press(p.inputType);
      w.Settle();
    }
  }
}

TEST(PlayEdgeCases, TheNextSegmentsLabelShowsAtEveryStep) {
  PlayWorld w(GameType::RedeRuri);
  PlayerCtrl& p = w.StartOn({"10301", "10401", "10301", "10301", "10301"});
  for (int step = 0; step < 12 && !p.IsAtEnd(); ++step) {
    // Near the end of the track there is no next segment, and the lookup gives null.
    MapItem* next = w.Segment(p.curMapIndex + 1);
    if (next != nullptr && next->skinLabel) {
      EXPECT_TRUE(next->skinLabel->GetNode().ActiveSelf()) << "step " << step << ", segment " << p.curMapIndex + 1;
      // The label shows one less than the segment's total, so a totalCount of 4 reads "3" until
      // the player arrives.
      EXPECT_EQ(next->skinLabel->Info->Text(), std::to_string(next->totalCount - 1)) << "untouched until reached";
    }
    w.Press(p.inputType);
    w.Settle();
    ASSERT_GT(p.hp, 0.f);
  }
}

TEST(PlayEdgeCases, TheDeathAnimationPlaysOnlyAtTheFail) {
  struct Case {
    const char* what;
    bool revive;    // the offer taken
    bool decline;   // the offer declined (the revive screen's skip)
    bool dies;
  };
  // The first row is the control: the same fall without an answer to the offer must not start the
  // death animation.
  const Case cases[] = {
      {"first fall: the offer, no death yet", false, false, false},
      {"offer declined", false, true, true},
      {"second fall after a revive", true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlayWorld w(GameType::RedeRuri);
    PlayerCtrl& p = w.StartOn({"10501", "10501"});
    // The first step of this segment is an attack, which makes a jump the wrong press.
    w.PressJump();  // a miss: 0 health
    if (c.revive) {
      p.ReviveGame();
      // After the revive a second wrong press must lead to death without ToDied being called by
      // the test.
      w.PressJump();
    }
    if (c.decline) p.ToDied();
    // Six frames give the animator time to enter the state.
    w.StepFor(0.1f);
    ASSERT_NE(p.anim.Get(), nullptr);
    EXPECT_EQ(p.anim->IsInState("Die"), c.dies);
  }
}

TEST(PlayEdgeCases, AWrongPressReportsTheMissWithTheLevel) {
  struct Case {
    const char* what;
    bool infinite;
    bool demo;
    std::vector<int> reported;  // values of "game_miss" / "level"
  };
  // All three cases start level 3. Infinite mode must report -1 in its place, and a demo must
  // report nothing.
  const Case cases[] = {{"a level", false, false, {3}}, {"infinite mode", true, false, {-1}}, {"demo", false, true, {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RegisterAdTypes();  // the ad facade as the game's ad outlet
    // The callback below writes to this list by reference, so it is cleared at the end of each
    // pass, before the list goes away.
    std::vector<int> seen;
    MiGameSDKManager::Instance().onLogEvent = [&](const std::string& name, const std::string& tag, int val) {
      if (name == "game_miss" && tag == "level") seen.push_back(val);
    };
    PlayWorld w(GameType::RedeRuri);
    // Set before StartLevel, because that call runs the controller's Init.
    w.ctrl().isInf = c.infinite;
    PlayerCtrl& p = w.StartLevel(3, c.demo);
    if (!c.demo) {
      w.PressFight();  // a right press reports nothing
      w.Settle();
    }
    // Picks the button that is not wanted now, whichever that is, and calls the controller
    // directly, so a demo is not started by the press.
    if (p.inputType == Input::Atk) p.CheckJump();
    else p.CheckAtk();
    EXPECT_EQ(seen, c.reported);
    MiGameSDKManager::Instance().onLogEvent = nullptr;
  }
}

TEST(PlayEdgeCases, EnemiesReturnToRestAfterEachAttackThroughTheirOwnHook) {
  for (int skin : {1, 2, 3, 7}) {
    SCOPED_TRACE("skin " + std::to_string(skin));
    PlayWorld w(GameType::RedeRuri);
    PlayerCtrl& p = w.StartOn({"10501", "10501"});
    p.maxHp = p.hp = 1000.f;
    // This enemy is created apart from the track, so its attacks come from the ReadyAtk call below
    // and not from the player's progress.
    engine::Node* node = engine::Instantiate(engine::Resources::Load<engine::Prefab>("Player/Skin/Skin" + std::to_string(skin)));
    ASSERT_NE(node, nullptr);
    NpcItem* enemy = node->GetComponent<NpcItem>();
    ASSERT_NE(enemy, nullptr);
    engine::Animator* anim = enemy->anim();
    ASSERT_NE(anim, nullptr);
    ASSERT_NE(anim->GetBehaviour<NpcAnimState>(), nullptr) << "the game's hook is on the machine";
    w.PressFight();  // enemies may attack from the first press on
    w.Settle();
    enemy->ReadyAtk();
    // 0.52 s at 60 frames a second rounds to 31 frames, about 0.517 s, just after the attack
    // begins.
    w.StepFor(0.52f);  // the first attack at 0.5 s
    EXPECT_GE(anim->GetInteger("Atk"), 1);
    EXPECT_TRUE(anim->CurrentStateName().rfind("Atk", 0) == 0) << anim->CurrentStateName();
    // Another 33 frames bring the time to about 1.07 s: past the end of the first attack at 1.0 s
    // and well before the second at 1.5 s.
    w.StepFor(0.55f);  // the 0.5 s attack ends (the next comes a second after the first)
    EXPECT_EQ(anim->CurrentStateName(), "Idle");
    EXPECT_EQ(anim->GetInteger("Atk"), 0) << "put back to rest on entering Idle";
    w.StepFor(0.05f);
    EXPECT_EQ(anim->CurrentStateName(), "Idle") << "and it stays there until the next attack";
  }
}

}  // namespace
