#pragma once
// Liveness for scene objects and the weak handle that code keeps to objects it does not own.
#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>

#include "engine/core/BlockPool.h"

namespace engine {

namespace detail {
struct Life {
  bool alive = true;
};
}  // namespace detail

// Base of Node and Component: carries the liveness block that Refs watch.
// Trees of them are built and dropped all the time: their memory and their liveness blocks come
// from the block pool.
class Object {
 public:
  Object() : life_(std::allocate_shared<detail::Life>(PoolAllocator<detail::Life>())) {}
  virtual ~Object() { life_->alive = false; }
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  static void* operator new(std::size_t size) { return BlockPool::Allocate(size); }
  static void operator delete(void* block, std::size_t size) noexcept { BlockPool::Release(block, size); }
  // Over-aligned classes keep the heap's aligned forms.
  static void* operator new(std::size_t size, std::align_val_t align) { return ::operator new(size, align); }
  static void operator delete(void* block, std::size_t, std::align_val_t align) noexcept {
    ::operator delete(block, align);
  }

  const std::shared_ptr<detail::Life>& LifeBlock() const { return life_; }
  // Scene use: Refs read empty from now on, before the memory itself goes.
  void MarkDestroyed() { life_->alive = false; }

 private:
  std::shared_ptr<detail::Life> life_;
};

// A weak handle: reads as empty once the object it points to is destroyed. `T` is a scene
// object type, or an interface that scene objects implement (the object it is taken from must
// then be an Object; throws std::bad_cast if it is not).
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* object) {
    if (object) {
      ptr_ = object;
      if constexpr (std::is_base_of_v<Object, T>) life_ = static_cast<const Object*>(object)->LifeBlock();
      else life_ = dynamic_cast<const Object&>(*object).LifeBlock();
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
