#pragma once
// Hooks that a controller asset attaches to its states (or to the whole machine): called when
// the Animator enters, stays in and leaves a state. Types register under the name the asset uses.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

namespace engine {

class Animator;
class AnimatorController;

// What a hook learns about the state concerned.
struct AnimatorStateInfo {
  std::string name;
  float length = 0.f;          // seconds
  float normalizedTime = 0.f;  // time in the state / length (keeps growing past 1)
  bool loop = false;

  bool IsName(std::string_view stateName) const { return name == stateName; }
};

class StateBehaviour {
 public:
  virtual ~StateBehaviour() = default;
  // Each notification comes in two forms, called in this order: without and with the
  // controller the machine runs.
  virtual void OnStateEnter(Animator& /*animator*/, const AnimatorStateInfo& /*state*/) {}
  virtual void OnStateEnter(Animator& /*animator*/, const AnimatorStateInfo& /*state*/,
                            const AnimatorController& /*controller*/) {}
  // Every animation pass after the one that entered the state.
  virtual void OnStateUpdate(Animator& /*animator*/, const AnimatorStateInfo& /*state*/) {}
  virtual void OnStateExit(Animator& /*animator*/, const AnimatorStateInfo& /*state*/) {}
  virtual void OnStateExit(Animator& /*animator*/, const AnimatorStateInfo& /*state*/,
                           const AnimatorController& /*controller*/) {}

  // False for a type made by the registry that keeps the empty OnStateUpdate: the animator
  // then spares the per-pass call.
  bool HearsUpdates() const { return hearsUpdates_; }

 private:
  friend class StateBehaviourRegistry;
  bool hearsUpdates_ = true;
};

class StateBehaviourRegistry {
 public:
  static StateBehaviourRegistry& Instance();

  // Registers (or replaces) the factory for `name`; T must be default-constructible.
  template <class T>
  void Register(const std::string& name) {
    factories_[name] = [] {
      auto b = std::make_unique<T>();
      // Found in StateBehaviour itself: T (and its bases) declare no OnStateUpdate of their own.
      b->hearsUpdates_ = !std::is_same_v<decltype(&T::OnStateUpdate), decltype(&StateBehaviour::OnStateUpdate)>;
      return b;
    };
  }
  bool Has(std::string_view name) const { return factories_.find(name) != factories_.end(); }
  // A new instance, or null for an unknown name.
  std::unique_ptr<StateBehaviour> Make(std::string_view name) const;

 private:
  std::map<std::string, std::function<std::unique_ptr<StateBehaviour>()>, std::less<>> factories_;
};

}  // namespace engine
