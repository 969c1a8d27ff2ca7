#pragma once
// Callback values with no result and zero to three arguments. A value holds an ordered list
// of registrations; each registration is a target object and a function to call on it.
// Two registrations are equal when both target and function are equal, so a callback made
// again the same way (same object, same member function) removes the one registered before.
//
//   DelegateCallBack<int> cb(this, &Screen::OnGold);   // target + member function
//   DelegateCallBack<int> fn(&FreeFunction);           // no target + free function
//   DelegateCallBack<int> lam([](int) { ... });        // any other callable
//
// A registration made from a callable object (lambda, std::function) is equal only to itself
// and its copies: keep the value to remove it later.
//
// A target that is a scene object (a component or node) is watched: once it is destroyed its
// registrations are never called again and are dropped at the next change of the list, so a
// process-long bus cannot call into a gone scene object.
#include <cstddef>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/Ref.h"

namespace Orvex::Extends {

namespace detail {

// The function half of a registration's identity.
struct FunctionId {
  virtual ~FunctionId() = default;
  virtual bool Equals(const FunctionId& other) const = 0;
};

// A function pointer or member-function pointer: equal to another of the same kind and value.
template <class F>
struct PointerId final : FunctionId {
  explicit PointerId(F f) : fn(f) {}
  bool Equals(const FunctionId& other) const override {
    const auto* o = dynamic_cast<const PointerId*>(&other);
    return o != nullptr && o->fn == fn;
  }
  F fn;
};

// A callable object: equal only to itself (copies of a callback share it).
struct InstanceId final : FunctionId {
  bool Equals(const FunctionId& other) const override { return this == &other; }
};

// The liveness of a scene-object target; none for other targets.
template <class C>
std::shared_ptr<engine::detail::Life> TargetLife(const C* target) {
  if constexpr (std::is_base_of_v<engine::Object, C>) {
    return static_cast<const engine::Object*>(target)->LifeBlock();
  } else {
    return nullptr;
  }
}

// The address that identifies a target, the most derived object for polymorphic classes.
template <class C>
const void* TargetAddress(C* target) {
  if constexpr (std::is_polymorphic_v<C>) {
    return dynamic_cast<const void*>(target);
  } else {
    return static_cast<const void*>(target);
  }
}

}  // namespace detail

template <class... Args>
class DelegateCallBack {
  static_assert(sizeof...(Args) <= 3, "callbacks take at most three arguments");

 public:
  struct Registration {
    const void* target = nullptr;  // none for free functions and callable objects
    std::shared_ptr<const detail::FunctionId> function;
    std::function<void(Args...)> invoke;
    std::shared_ptr<engine::detail::Life> life;  // set when the target is a scene object

    // False once a watched target is destroyed.
    bool Live() const { return !life || life->alive; }

    bool operator==(const Registration& other) const {
      return target == other.target && function->Equals(*other.function);
    }
  };

  DelegateCallBack() = default;
  DelegateCallBack(std::nullptr_t) {}

  // A member function (of the target's class or one of its bases) called on `target`; empty
  // when either is null.
  template <class C, class M, class = std::enable_if_t<std::is_base_of_v<M, C>>>
  DelegateCallBack(C* target, void (M::*method)(Args...)) {
    if (target != nullptr && method != nullptr) {
      Set(detail::TargetAddress(target), method,
          [target, method](Args... args) { (target->*method)(std::forward<Args>(args)...); },
          detail::TargetLife(target));
    }
  }
  template <class C, class M, class = std::enable_if_t<std::is_base_of_v<M, C>>>
  DelegateCallBack(const C* target, void (M::*method)(Args...) const) {
    if (target != nullptr && method != nullptr) {
      Set(detail::TargetAddress(target), method,
          [target, method](Args... args) { (target->*method)(std::forward<Args>(args)...); },
          detail::TargetLife(target));
    }
  }

  // A free function; empty when null.
  DelegateCallBack(void (*fn)(Args...)) {
    if (fn != nullptr) Set(nullptr, fn, fn);
  }

  // Any other callable (lambda, std::function); an empty std::function gives an empty callback.
  template <class F,
            class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, DelegateCallBack> &&
                                     !std::is_pointer_v<std::decay_t<F>> &&
                                     std::is_invocable_v<std::decay_t<F>&, Args...>>>
  DelegateCallBack(F&& callable) {
    std::function<void(Args...)> invoke(std::forward<F>(callable));
    if (!invoke) return;
    auto list = std::make_shared<std::vector<Registration>>();
    list->push_back(Registration{nullptr, std::make_shared<detail::InstanceId>(), std::move(invoke), nullptr});
    list_ = std::move(list);
  }

  bool Empty() const { return list_ == nullptr || list_->empty(); }
  explicit operator bool() const { return !Empty(); }
  std::size_t Count() const { return list_ ? list_->size() : 0; }
  const std::vector<Registration>& Registrations() const {
    static const std::vector<Registration> none;
    return list_ ? *list_ : none;
  }

  // Calls every registration in order, on the list as it is when the call begins; a
  // registration whose target is destroyed (before or during the call) is skipped.
  void operator()(Args... args) const {
    const auto list = list_;
    if (!list) return;
    for (const Registration& r : *list) {
      if (r.Live()) r.invoke(args...);
    }
  }

  // Appends the registrations of `other`; registrations of destroyed targets are dropped.
  DelegateCallBack& operator+=(const DelegateCallBack& other) {
    if (other.Empty()) return *this;
    if (Empty() && AllLive(*other.list_)) {
      list_ = other.list_;
      return *this;
    }
    auto list = std::make_shared<std::vector<Registration>>();
    if (list_) list->reserve(list_->size() + other.list_->size());
    for (const auto* from : {list_.get(), other.list_.get()}) {
      if (!from) continue;
      for (const Registration& r : *from) {
        if (r.Live()) list->push_back(r);
      }
    }
    list_ = list->empty() ? nullptr : std::move(list);
    return *this;
  }

  // Removes the last place where the whole registration list of `other` occurs contiguously;
  // unchanged when it does not occur.
  DelegateCallBack& operator-=(const DelegateCallBack& other) {
    if (Empty() || other.Empty()) return *this;
    const auto& mine = *list_;
    const auto& theirs = *other.list_;
    if (theirs.size() > mine.size()) return *this;
    for (std::size_t start = mine.size() - theirs.size() + 1; start-- > 0;) {
      bool match = true;
      for (std::size_t i = 0; i < theirs.size() && match; ++i) match = mine[start + i] == theirs[i];
      if (!match) continue;
      auto list = std::make_shared<std::vector<Registration>>();
      list->reserve(mine.size() - theirs.size());
      list->insert(list->end(), mine.begin(), mine.begin() + static_cast<std::ptrdiff_t>(start));
      list->insert(list->end(), mine.begin() + static_cast<std::ptrdiff_t>(start + theirs.size()),
                   mine.end());
      list_ = list->empty() ? nullptr : std::move(list);
      return *this;
    }
    return *this;
  }

  friend DelegateCallBack operator+(DelegateCallBack a, const DelegateCallBack& b) { return a += b; }
  friend DelegateCallBack operator-(DelegateCallBack a, const DelegateCallBack& b) { return a -= b; }

  // Equal when both hold equal registrations in the same order.
  bool operator==(const DelegateCallBack& other) const { return Registrations() == other.Registrations(); }

 private:
  template <class F, class Invoke>
  void Set(const void* target, F fn, Invoke&& invoke, std::shared_ptr<engine::detail::Life> life = nullptr) {
    auto list = std::make_shared<std::vector<Registration>>();
    list->push_back(Registration{target, std::make_shared<detail::PointerId<F>>(fn),
                                 std::function<void(Args...)>(std::forward<Invoke>(invoke)), std::move(life)});
    list_ = std::move(list);
  }
  static bool AllLive(const std::vector<Registration>& list) {
    for (const Registration& r : list) {
      if (!r.Live()) return false;
    }
    return true;
  }

  // Shared and never changed in place: copies are cheap and a call in progress keeps its list.
  std::shared_ptr<const std::vector<Registration>> list_;
};

}  // namespace Orvex::Extends
