#pragma once
// An enemy on a cube: turns away from the player when its cube becomes current, attacks on a
// timer until the player's step knocks it away. With isTool set it is a flash-run pickup.
#include <glm/glm.hpp>

#include "engine/anim/StateBehaviour.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"

namespace engine {
class Animator;
}
class PlayerCtrl;

class NpcItem : public engine::Component {
 public:
  const char* TypeName() const override { return "NpcItem"; }
  // Makes the knock-away's shared list when the enemy is built, so a knock-away during play
  // allocates nothing.
  void Awake() override;

  float atkInteral = 0.5f;       // seconds before the first attack
  float damage = 10.f;           // damage of one attack
  float atkInteral_Last = 1.0f;  // seconds between later attacks
  bool atked = false;            // has attacked at least once
  bool isTool = false;           // a flash-run pickup: never attacks

  // The first animation state machine on the enemy or under it, looked up once.
  engine::Animator* anim();
  // DataMgr's current player controller, or null.
  static PlayerCtrl* player();

  // Turns away from the player and starts the attack loop (pickups do nothing).
  void ReadyAtk();
  // Knocks the enemy away (after `delay`, facing `dir`), or fires the pickup.
  void ReadyByHit(float delay, const glm::vec3& dir);
  // The attack loop, started under the name "LoopAtk".
  engine::Routine LoopAtk();
  // The knock-away: stops the loop, plays the node's tweeners, destroys the node 5 s later.
  engine::Routine ByHit(float delay, glm::vec3 dir);

  static constexpr const char* kLoopName = "LoopAtk";

 private:
  engine::Ref<engine::Animator> _anim;
  bool _animLooked = false;
};

// Hook on the enemies' state machine: entering "Idle" puts "Atk" back to 0.
class NpcAnimState : public engine::StateBehaviour {
 public:
  using engine::StateBehaviour::OnStateEnter;
  void OnStateEnter(engine::Animator& animator, const engine::AnimatorStateInfo& state) override;
};
