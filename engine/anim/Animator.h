#pragma once
// Animator: runs a controller's state machine on a node. Bool, int and trigger parameters steer
// the transitions; state behaviours hear about states being entered and left. Advanced once
// per frame by AnimatorSystem on scaled time; the renderer poses the figure from the current
// state and its normalised time.
//
// Prefab form: {"type": "Animator", "controller": "Anim/Player", "speed": 1}
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/AnimatorController.h"
#include "engine/anim/StateBehaviour.h"
#include "engine/core/Component.h"

namespace engine {

class Animator : public Component {
 public:
  Animator();
  ~Animator() override;
  const char* TypeName() const override { return "Animator"; }

  // Loads and runs the controller asset at `path`; false (logged) when it is missing or bad.
  [[nodiscard]] bool SetController(std::string_view path);
  void SetController(std::shared_ptr<const AnimatorController> controller);
  const std::shared_ptr<const AnimatorController>& Controller() const { return controller_; }

  // Parameters. An unknown name, or one of another type, is logged as a warning and ignored
  // (reads give false / 0).
  void SetBool(std::string_view name, bool value);
  bool GetBool(std::string_view name) const;
  void SetInteger(std::string_view name, int value);
  int GetInteger(std::string_view name) const;
  void SetTrigger(std::string_view name);
  void ResetTrigger(std::string_view name);
  bool HasParameter(std::string_view name) const;

  // The state the machine is in ("" without a controller), and whether it is `name`.
  std::string CurrentStateName() const;
  bool IsInState(std::string_view name) const { return controller_ && CurrentStateName() == name; }
  AnimatorStateInfo CurrentStateInfo() const;
  // Seconds spent in the current state (scaled by the speeds).
  float StateTime() const { return stateTime_; }
  // Switches to `state` at the next animation pass, whatever the conditions.
  void Play(std::string_view state);

  float Speed() const { return speed; }
  void SetSpeed(float s) { speed = s < 0.f ? 0.f : s; }

  // The first behaviour of type T (the machine's own, then the states' in order), or null.
  template <class T>
  T* GetBehaviour() const {
    for (const auto& b : machineBehaviours_)
      if (auto* t = dynamic_cast<T*>(b.get())) return t;
    for (const auto& list : stateBehaviours_)
      for (const auto& b : list)
        if (auto* t = dynamic_cast<T*>(b.get())) return t;
    return nullptr;
  }

  // One animation pass: enter a pending state, advance time, take at most one transition,
  // then tell the current state's behaviours. Called by AnimatorSystem.
  void Advance(float dt);

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

  float speed = 1.f;

 private:
  using BehaviourList = std::vector<std::shared_ptr<StateBehaviour>>;

  // "Animator on <node path>", for log lines.
  std::string Where() const;
  const AnimParameter* Param(std::string_view name, AnimParamType type, const char* asWhat) const;
  int* Value(std::string_view name, AnimParamType type, const char* asWhat);
  // `t` may fire as far as its source and conditions go (its exit time aside).
  bool ConditionsHold(const AnimTransition& t) const;
  // The transition to take now, or null. Without one, remembers the state time at which the
  // first exit-time transition whose conditions hold would be due (wakeTime_): until then, or
  // until a parameter, the state or the controller changes (transitionsDirty_), none can fire.
  const AnimTransition* NextTransition();
  void Switch(int to);
  void Enter();
  void Exit();
  void Restart();
  AnimatorStateInfo Info(int state) const;
  // Tells the behaviours of `state` (the machine's, then the state's own) through `call`, one
  // after the other; false as soon as a hook destroyed the animator or replaced its controller
  // (the walk stops there).
  template <class Call>
  bool Tell(int state, Call&& call);
  // Still the same machine: the animator lives and runs `controller` (a replaced controller is
  // kept alive through the pass, so its address is not reused meanwhile).
  bool Same(const AnimatorController* controller) const {
    return LifeBlock()->alive && controller_.get() == controller;
  }

  // A pass over the hooks (enter, update, exit): while one runs, a controller that is replaced
  // keeps itself and its behaviours alive until the outermost pass ends, so that the hook in
  // progress and its arguments stay valid.
  class PassScope;
  struct Retired {
    std::shared_ptr<const AnimatorController> controller;
    BehaviourList machine;
    std::vector<BehaviourList> states;
  };

  std::shared_ptr<const AnimatorController> controller_;
  std::vector<int> values_;  // per parameter
  int current_ = -1;
  bool pendingEnter_ = false;
  bool enteredThisPass_ = false;
  int forced_ = -1;
  float stateTime_ = 0.f;
  bool awake_ = false;
  int passDepth_ = 0;
  bool transitionsDirty_ = true;
  float wakeTime_ = 0.f;
  BehaviourList machineBehaviours_;
  std::vector<BehaviourList> stateBehaviours_;
  std::vector<char> hearsUpdates_;  // per state: some behaviour of it has an update hook
  std::vector<Retired> retired_;
};

// Authored controller fields: the asset path, loaded at once; a missing or bad controller is a
// load error naming the prefab's field and the controller's file.
class RefResolver;
template <>
struct FieldCodec<std::shared_ptr<const AnimatorController>, void> {
  static void Read(const nlohmann::json& j, std::shared_ptr<const AnimatorController>& out, RefResolver& r,
                   const std::string& field);
};

// Registers "Animator" with the component registry (idempotent; also done at start-up).
void RegisterAnimatorTypes();

}  // namespace engine
