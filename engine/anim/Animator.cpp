#include "engine/anim/Animator.h"

#include "engine/anim/AnimatorSystem.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/Resources.h"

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
  controller_ = std::move(controller);
  values_.clear();
  machineBehaviours_.clear();
  stateBehaviours_.clear();
  current_ = -1;
  pendingEnter_ = false;
  forced_ = -1;
  stateTime_ = 0.f;
  if (!controller_) return;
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
  Restart();
}

const AnimParameter* Animator::Param(std::string_view name, AnimParamType type, const char* asWhat) const {
  const std::string where = Where();
  if (!controller_) {
    log::Warning(where + ": no controller for parameter \"" + std::string(name) + "\"");
    return nullptr;
  }
  const int i = controller_->FindParameter(name);
  if (i < 0) {
    log::Warning(where + ": unknown parameter \"" + std::string(name) + "\"");
    return nullptr;
  }
  const AnimParameter& p = controller_->Parameters()[static_cast<std::size_t>(i)];
  if (p.type != type) {
    log::Warning(where + ": parameter \"" + p.name + "\" is " + TypeWord(p.type) + ", not " + asWhat);
    return nullptr;
  }
  return &p;
}

int* Animator::Value(std::string_view name, AnimParamType type, const char* asWhat) {
  const AnimParameter* p = Param(name, type, asWhat);
  if (!p) return nullptr;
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
  info.normalizedTime = state == current_ ? stateTime_ / s.length : 0.f;
  return info;
}

void Animator::Play(std::string_view state) {
  const int i = controller_ ? controller_->FindState(state) : -1;
  if (i < 0) {
    log::Warning(Where() + ": unknown state \"" + std::string(state) + "\"");
    return;
  }
  forced_ = i;
}

bool Animator::Holds(const AnimTransition& t) const {
  if (t.from == -1 && t.to == current_ && !t.canTransitionToSelf) return false;
  if (t.hasExitTime) {
    const float length = controller_->States()[static_cast<std::size_t>(current_)].length;
    if (stateTime_ < t.exitTime * length) return false;
  }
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

const AnimTransition* Animator::NextTransition() const {
  // Transitions from any state come first, then the current state's, each in file order.
  for (const auto& t : controller_->Transitions())
    if (t.from == -1 && Holds(t)) return &t;
  for (const auto& t : controller_->Transitions())
    if (t.from == current_ && Holds(t)) return &t;
  return nullptr;
}

Animator::BehaviourList Animator::Listeners(int state) const {
  BehaviourList out = machineBehaviours_;
  if (state >= 0 && static_cast<std::size_t>(state) < stateBehaviours_.size()) {
    const auto& own = stateBehaviours_[static_cast<std::size_t>(state)];
    out.insert(out.end(), own.begin(), own.end());
  }
  return out;
}

void Animator::Enter() {
  pendingEnter_ = false;
  enteredThisPass_ = true;
  const int state = current_;
  const auto controller = controller_;
  const AnimatorStateInfo info = Info(state);
  Ref<Animator> self(this);
  for (auto& b : Listeners(state)) {
    b->OnStateEnter(*this, info);
    if (!self || controller_ != controller) return;
    b->OnStateEnter(*this, info, *controller);
    if (!self || controller_ != controller) return;
  }
}

void Animator::Exit() {
  const int state = current_;
  const auto controller = controller_;
  const AnimatorStateInfo info = Info(state);
  Ref<Animator> self(this);
  for (auto& b : Listeners(state)) {
    b->OnStateExit(*this, info);
    if (!self || controller_ != controller) return;
    b->OnStateExit(*this, info, *controller);
    if (!self || controller_ != controller) return;
  }
}

void Animator::Switch(int to) {
  const auto controller = controller_;
  Ref<Animator> self(this);
  Exit();
  if (!self || controller_ != controller) return;
  current_ = to;
  stateTime_ = 0.f;
  Enter();
}

void Animator::Restart() {
  current_ = controller_ ? controller_->DefaultState() : -1;
  stateTime_ = 0.f;
  pendingEnter_ = current_ >= 0;
  forced_ = -1;
}

void Animator::Advance(float dt) {
  if (!controller_ || current_ < 0) return;
  const auto controller = controller_;
  Ref<Animator> self(this);
  enteredThisPass_ = false;
  if (pendingEnter_) {
    Enter();
  } else {
    stateTime_ += dt * speed * controller_->States()[static_cast<std::size_t>(current_)].speed;
  }
  if (!self || controller_ != controller) return;

  if (forced_ >= 0) {
    const int to = forced_;
    forced_ = -1;
    Switch(to);
  } else if (const AnimTransition* t = NextTransition()) {
    for (const auto& c : t->conditions) {
      if (controller_->Parameters()[static_cast<std::size_t>(c.parameter)].type == AnimParamType::Trigger)
        values_[static_cast<std::size_t>(c.parameter)] = 0;  // a trigger fires one transition
    }
    Switch(t->to);
  }
  if (!self || controller_ != controller || enteredThisPass_) return;

  const AnimatorStateInfo info = Info(current_);
  for (auto& b : Listeners(current_)) {
    b->OnStateUpdate(*this, info);
    if (!self || controller_ != controller) return;
  }
}

std::string Animator::Where() const { return awake_ ? "Animator on " + GetNode().Path() : std::string("Animator"); }

void Animator::Awake() { awake_ = true; }

void Animator::OnEnable() {
  // Shown again, the machine starts over from its default state; parameters keep their values.
  if (controller_) Restart();
  AnimatorSystem::Add(*this);
}

void Animator::OnDisable() { AnimatorSystem::Remove(*this); }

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
  ComponentRegistry::Instance()
      .Register<Animator>("Animator")
      .Setter<std::shared_ptr<const AnimatorController>>(
          "controller", [](Animator& a, const std::shared_ptr<const AnimatorController>& c) { a.SetController(c); })
      .Field("speed", &Animator::speed);
}

}  // namespace engine
