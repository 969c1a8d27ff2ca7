/*
 * Runs one animator's state machine over a shared controller, keeping its own parameter values,
 * current state and time in that state. Setters and Play only record what is wanted; Advance does
 * the work: it adds time, enters a pending state, takes a forced switch or else the first due
 * transition, and otherwise calls the update hooks. Hooks may replace the controller while a pass
 * runs, so Same is checked after hook calls and replaced objects are kept until the outermost pass
 * ends. A cached wake time lets quiet passes return early.
 */
#include "engine/anim/Animator.h"

#include <limits>
#include <optional>

#include "engine/anim/AnimatorSystem.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/Resources.h"
#include "engine/core/Scene.h"

namespace engine {

namespace {
const char* TypeWord(AnimParamType t) {
  switch (t) {
    case AnimParamType::Bool: return "a bool";
    case AnimParamType::Int: return "an int";
    case AnimParamType::Trigger: return "a trigger";
  }
  return "?";
}
}  // namespace

Animator::Animator() = default;
Animator::~Animator() = default;

bool Animator::SetController(std::string_view path) {
  auto controller = Resources::Load<AnimatorController>(path);
  if (!controller) {
    // A bad file has been logged by the loader; a missing one is said here.
    if (Resources::LastError().empty())
      log::Error(Where() + ": no animator controller \"" + std::string(path) + "\"");
    return false;
  }
  SetController(std::shared_ptr<const AnimatorController>(std::move(controller)));
  return true;
}

void Animator::SetController(std::shared_ptr<const AnimatorController> controller) {
  // Moving a vector hands over its storage, so pointers that a running Tell holds into the old
  // lists stay valid.
  if (passDepth_ > 0) {
    // A hook of the old machine may be running: it and its controller live until the pass ends.
    retired_.push_back(Retired{std::move(controller_), std::move(machineBehaviours_), std::move(stateBehaviours_)});
  }
  controller_ = std::move(controller);
  values_.clear();
  machineBehaviours_.clear();
  stateBehaviours_.clear();
  hearsUpdates_.clear();
  current_ = -1;
  pendingEnter_ = false;
  forced_ = -1;
  stateTime_ = 0.f;
  if (!controller_) return;
  // One value per parameter in the controller's order, so a parameter's index also finds its
  // value. The hook lists below match the states by index in the same way.
  for (const auto& p : controller_->Parameters()) values_.push_back(p.defaultValue);
  auto& registry = StateBehaviourRegistry::Instance();
  auto make = [&](const std::vector<std::string>& names) {
    BehaviourList list;
    for (const auto& name : names) {
      if (auto b = registry.Make(name)) list.push_back(std::move(b));
    }
    return list;
  };
  machineBehaviours_ = make(controller_->Behaviours());
  for (const auto& s : controller_->States()) stateBehaviours_.push_back(make(s.behaviours));
  auto hears = [](const BehaviourList& list) {
    for (const auto& b : list)
      if (b->HearsUpdates()) return true;
    return false;
  };
  for (const BehaviourList& own : stateBehaviours_) hearsUpdates_.push_back(hears(machineBehaviours_) || hears(own) ? 1 : 0);
  // Only marks the default state as pending; its enter hooks run in the next Advance.
  Restart();
}

// Returns null, with a warning, for a missing controller, an unknown name or a wrong type, so
// callers need just one check.
const AnimParameter* Animator::Param(std::string_view name, AnimParamType type, const char* asWhat) const {
  if (!controller_) {
    log::Warning(Where() + ": no controller for parameter \"" + std::string(name) + "\"");
    return nullptr;
  }
  const int i = controller_->FindParameter(name);
  if (i < 0) {
    log::Warning(Where() + ": unknown parameter \"" + std::string(name) + "\"");
    return nullptr;
  }
  const AnimParameter& p = controller_->Parameters()[static_cast<std::size_t>(i)];
  if (p.type != type) {
    log::Warning(Where() + ": parameter \"" + p.name + "\" is " + TypeWord(p.type) + ", not " + asWhat);
    return nullptr;
  }
  return &p;
}

// For writers only: asking for the address marks the transitions for a new look, even if the value
// stays the same. Subtracting the array start from `p` gives the index, 2 for the third parameter.
int* Animator::Value(std::string_view name, AnimParamType type, const char* asWhat) {
  const AnimParameter* p = Param(name, type, asWhat);
  if (!p) return nullptr;
  transitionsDirty_ = true;
  return &values_[static_cast<std::size_t>(p - controller_->Parameters().data())];
}

void Animator::SetBool(std::string_view name, bool value) {
  if (int* v = Value(name, AnimParamType::Bool, "a bool")) *v = value ? 1 : 0;
}
bool Animator::GetBool(std::string_view name) const {
  const AnimParameter* p = Param(name, AnimParamType::Bool, "a bool");
  return p && values_[static_cast<std::size_t>(p - controller_->Parameters().data())] != 0;
}
void Animator::SetInteger(std::string_view name, int value) {
  if (int* v = Value(name, AnimParamType::Int, "an int")) *v = value;
}
int Animator::GetInteger(std::string_view name) const {
  const AnimParameter* p = Param(name, AnimParamType::Int, "an int");
  return p ? values_[static_cast<std::size_t>(p - controller_->Parameters().data())] : 0;
}
// The trigger stays set until a transition that lists it fires, ResetTrigger clears it or a
// controller is set, so it may wait through many passes.
void Animator::SetTrigger(std::string_view name) {
  if (int* v = Value(name, AnimParamType::Trigger, "a trigger")) *v = 1;
}
void Animator::ResetTrigger(std::string_view name) {
  if (int* v = Value(name, AnimParamType::Trigger, "a trigger")) *v = 0;
}
bool Animator::HasParameter(std::string_view name) const {
  return controller_ && controller_->FindParameter(name) >= 0;
}

std::string Animator::CurrentStateName() const {
  if (!controller_ || current_ < 0) return {};
  return controller_->States()[static_cast<std::size_t>(current_)].name;
}

AnimatorStateInfo Animator::CurrentStateInfo() const { return Info(current_); }

AnimatorStateInfo Animator::Info(int state) const {
  AnimatorStateInfo info;
  if (!controller_ || state < 0) return info;
  const AnimState& s = controller_->States()[static_cast<std::size_t>(state)];
  info.name = s.name;
  info.length = s.length;
  info.loop = s.loop;
  // Time is not wrapped for loops: 3 seconds in a state of length 2 give 1.5. A state other than
  // the current one reports 0.
  info.normalizedTime = state == current_ ? stateTime_ / s.length : 0.f;
  return info;
}

// The switch waits for Advance, where it comes before transitions; a later call replaces an
// earlier one. Naming the current state exits and enters it again. A Restart in between drops the
// request.
void Animator::Play(std::string_view state) {
  const int i = controller_ ? controller_->FindState(state) : -1;
  if (i < 0) {
    log::Warning(Where() + ": unknown state \"" + std::string(state) + "\"");
    return;
  }
  forced_ = i;
}

bool Animator::ConditionsHold(const AnimTransition& t) const {
  // A `from` of -1 stands for any state; without this test such a transition could fire into its
  // own target pass after pass.
  if (t.from == -1 && t.to == current_ && !t.canTransitionToSelf) return false;
  for (const auto& c : t.conditions) {
    const int v = values_[static_cast<std::size_t>(c.parameter)];
    bool ok = false;
    switch (c.mode) {
      case AnimCondition::Mode::If: ok = v != 0; break;
      case AnimCondition::Mode::IfNot: ok = v == 0; break;
      case AnimCondition::Mode::Equals: ok = v == c.value; break;
      case AnimCondition::Mode::NotEquals: ok = v != c.value; break;
      case AnimCondition::Mode::Greater: ok = v > c.value; break;
      case AnimCondition::Mode::Less: ok = v < c.value; break;
    }
    if (!ok) return false;
  }
  return true;
}

// Returns the first candidate whose conditions hold and whose exit time, if it has one, is
// reached. When none is ready it caches the earliest due time among those only waiting: exitTime
// 0.75 in a state of length 2 is due at 1.5, so Advance need not look again before then unless the
// transitions are marked dirty.
const AnimTransition* Animator::NextTransition() {
  // Transitions from any state come first, then the current state's, each in file order.
  const auto& all = controller_->Transitions();
  const float length = controller_->States()[static_cast<std::size_t>(current_)].length;
  float wake = std::numeric_limits<float>::infinity();
  for (const int i : controller_->Candidates(current_)) {
    const AnimTransition& t = all[static_cast<std::size_t>(i)];
    if (!ConditionsHold(t)) continue;
    if (!t.hasExitTime) return &t;
    const float due = t.exitTime * length;
    if (!(stateTime_ < due)) return &t;
    if (due < wake) wake = due;
  }
  transitionsDirty_ = false;
  wakeTime_ = wake;
  return nullptr;
}

// Marks a stretch in which hooks may run. Depth is counted, so with nested passes only the
// outermost one frees the retired objects.
class Animator::PassScope {
 public:
  explicit PassScope(Animator& a) : a_(a) {
    // The frame's hold keeps an animator that a hook destroys in memory till the pass is over.
    if (Scene* scene = a.GetScene()) hold_.emplace(*scene);
    ++a_.passDepth_;
  }
  ~PassScope() {
    // `hold_` is released after this body, so the animator is still in memory when its members are
    // touched.
    if (--a_.passDepth_ == 0 && !a_.retired_.empty()) a_.retired_.clear();
  }
  PassScope(const PassScope&) = delete;
  PassScope& operator=(const PassScope&) = delete;

 private:
  Animator& a_;
  std::optional<Scene::HoldGuard> hold_;
};

// Calls the machine-wide hooks first, then the state's own, and stops at the first `call` that
// returns false.
template <class Call>
bool Animator::Tell(int state, Call&& call) {
  // The lists as they are now: a controller replaced by a hook keeps its lists' storage alive
  // (retired) until the pass ends, so the walk goes on over what it started with.
  const std::shared_ptr<StateBehaviour>* machine = machineBehaviours_.data();
  const std::size_t machineCount = machineBehaviours_.size();
  const std::shared_ptr<StateBehaviour>* own = nullptr;
  std::size_t ownCount = 0;
  if (state >= 0 && static_cast<std::size_t>(state) < stateBehaviours_.size()) {
    own = stateBehaviours_[static_cast<std::size_t>(state)].data();
    ownCount = stateBehaviours_[static_cast<std::size_t>(state)].size();
  }
  for (std::size_t i = 0; i < machineCount; ++i)
    if (!call(*machine[i])) return false;
  for (std::size_t i = 0; i < ownCount; ++i)
    if (!call(*own[i])) return false;
  return true;
}

void Animator::Enter() {
  // Cleared before the hooks run: a hook that restarts the machine sets it again, and clearing it
  // later would lose that entry.
  pendingEnter_ = false;
  enteredThisPass_ = true;
  const int state = current_;
  const AnimatorController* controller = controller_.get();
  const AnimatorStateInfo info = Info(state);
  Tell(state, [&](StateBehaviour& b) {
    b.OnStateEnter(*this, info);
    if (!Same(controller)) return false;
    b.OnStateEnter(*this, info, *controller);
    return Same(controller);
  });
}

void Animator::Exit() {
  const int state = current_;
  const AnimatorController* controller = controller_.get();
  // Taken while `current_` is still the old state, so the hooks see how far it got.
  const AnimatorStateInfo info = Info(state);
  Tell(state, [&](StateBehaviour& b) {
    b.OnStateExit(*this, info);
    if (!Same(controller)) return false;
    b.OnStateExit(*this, info, *controller);
    return Same(controller);
  });
}

// `to` is an index into the present controller's states, so it means nothing once an exit hook has
// replaced that controller.
void Animator::Switch(int to) {
  const AnimatorController* controller = controller_.get();
  Exit();
  if (!Same(controller)) return;
  current_ = to;
  stateTime_ = 0.f;
  // The cached wake time belongs to the state just left.
  transitionsDirty_ = true;
  Enter();
}

// No exit hooks are called for the state that was current, and parameters are untouched.
void Animator::Restart() {
  current_ = controller_ ? controller_->DefaultState() : -1;
  stateTime_ = 0.f;
  transitionsDirty_ = true;
  pendingEnter_ = current_ >= 0;
  forced_ = -1;
}

void Animator::Advance(float dt) {
  if (!controller_ || current_ < 0) return;
  enteredThisPass_ = false;
  const bool entering = pendingEnter_;
  if (!entering) {
    // With dt 0.02, speed 2 and a state speed of 0.5 the state gains 0.02 seconds. A pass that
    // begins with a pending enter adds none.
    stateTime_ += dt * speed * controller_->States()[static_cast<std::size_t>(current_)].speed;
    // Most passes: no switch asked for, no transition that may fire, no update hook to call.
    if (forced_ < 0 && !transitionsDirty_ && stateTime_ < wakeTime_ && !hearsUpdates_[static_cast<std::size_t>(current_)])
      return;
  }
  PassScope pass(*this);
  const AnimatorController* controller = controller_.get();
  if (entering) Enter();
  if (!Same(controller)) return;

  if (forced_ >= 0) {
    const int to = forced_;
    // Cleared before the switch, so a Play called by one of its hooks is kept for the next pass.
    forced_ = -1;
    Switch(to);
  } else if (transitionsDirty_ || !(stateTime_ < wakeTime_)) {
    // Otherwise nothing that transitions read has changed since the last look found none.
    if (const AnimTransition* t = NextTransition()) {
      // Triggers are spent before the hooks run, so one set again by a hook survives. Triggers
      // that are not among these conditions stay set.
      for (const auto& c : t->conditions) {
        if (controller_->Parameters()[static_cast<std::size_t>(c.parameter)].type == AnimParamType::Trigger)
          values_[static_cast<std::size_t>(c.parameter)] = 0;  // a trigger fires one transition
      }
      transitionsDirty_ = true;
      Switch(t->to);
    }
  }
  // A state entered in this pass gets its first update in a later one.
  if (!Same(controller) || enteredThisPass_) return;

  const int state = current_;
  if (!hearsUpdates_[static_cast<std::size_t>(state)]) return;  // only empty update hooks
  const AnimatorStateInfo info = Info(state);
  Tell(state, [&](StateBehaviour& b) {
    b.OnStateUpdate(*this, info);
    return Same(controller);
  });
}

std::string Animator::Where() const { return awake_ ? "Animator on " + GetNode().Path() : std::string("Animator"); }

void Animator::Awake() { awake_ = true; }

void Animator::OnEnable() {
  // Shown again, the machine starts over from its default state; parameters keep their values.
  if (controller_) Restart();
  AnimatorSystem::Add(*this);
}

void Animator::OnDisable() { AnimatorSystem::Remove(*this); }

// A null clears the reference; a controller that fails to load is reported with the field that
// named it.
void FieldCodec<std::shared_ptr<const AnimatorController>, void>::Read(
    const nlohmann::json& j, std::shared_ptr<const AnimatorController>& out, RefResolver& r, const std::string& field) {
  if (j.is_null()) {
    out.reset();
    return;
  }
  if (!j.is_string()) throw LoadError(r.Where(field) + ": expected a controller path");
  try {
    out = AnimatorController::Load(j.get<std::string>());
  } catch (const LoadError& e) {
    throw LoadError(r.Where(field) + ": " + e.what());
  }
}

void RegisterAnimatorTypes() {
  // The controller goes through a setter because SetController must rebuild the values and hooks;
  // `speed` is read afresh in Advance and can be a plain field.
  ComponentRegistry::Instance()
      .Register<Animator>("Animator")
      .Setter<std::shared_ptr<const AnimatorController>>(
          "controller", [](Animator& a, const std::shared_ptr<const AnimatorController>& c) { a.SetController(c); })
      .Field("speed", &Animator::speed);
}

}  // namespace engine
