#pragma once
// Liveness for scene objects and the weak handle that code keeps to objects it does not own.
#include <memory>
#include <type_traits>

namespace engine {

namespace detail {
struct Life {
  bool alive = true;
};
}  // namespace detail

// Base of Node and Component: carries the liveness block that Refs watch.
class Object {
 public:
  Object() : life_(std::make_shared<detail::Life>()) {}
  virtual ~Object() { life_->alive = false; }
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  const std::shared_ptr<detail::Life>& LifeBlock() const { return life_; }
  // Scene use: Refs read empty from now on, before the memory itself goes.
  void MarkDestroyed() { life_->alive = false; }

 private:
  std::shared_ptr<detail::Life> life_;
};

// A weak handle: reads as empty once the object it points to is destroyed.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* object) {
    if (object) {
      ptr_ = object;
      life_ = static_cast<const Object*>(object)->LifeBlock();
    }
  }
  Ref(T& object) : Ref(&object) {}
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ref(const Ref<U>& other) : Ref(other.Get()) {}

  T* Get() const { return (life_ && life_->alive) ? ptr_ : nullptr; }
  T* operator->() const { return Get(); }
  T& operator*() const { return *Get(); }
  explicit operator bool() const { return Get() != nullptr; }
  bool operator==(const Ref& other) const { return Get() == other.Get(); }
  bool operator==(const T* other) const { return Get() == other; }
  void Reset() {
    ptr_ = nullptr;
    life_.reset();
  }

 private:
  T* ptr_ = nullptr;
  std::shared_ptr<detail::Life> life_;
};

}  // namespace engine
