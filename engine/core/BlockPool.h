#pragma once
// Recycled memory for small objects made and dropped all the time (routine frames and states):
// a freed block goes on a free list of its size class and serves the next request of that
// class instead of the heap. Blocks are kept for the life of the process, so the pool holds at
// most what was in use at once. Thread-safe (one lock). Larger requests go to the heap as they are.
#include <cstddef>
#include <new>

namespace engine {

class BlockPool {
 public:
  // Largest request served from the free lists; sizes are rounded up to a multiple of kGrain.
  static constexpr std::size_t kGrain = 32;
  static constexpr std::size_t kMaxPooled = 2048;

  // Memory for `size` bytes, aligned as operator new aligns; throws std::bad_alloc.
  static void* Allocate(std::size_t size);
  // Gives back a block from Allocate, with the size it was asked for.
  static void Release(void* block, std::size_t size) noexcept;
};

// Allocator on BlockPool, for std::allocate_shared and the containers.
template <class T>
struct PoolAllocator {
  using value_type = T;
  PoolAllocator() = default;
  template <class U>
  PoolAllocator(const PoolAllocator<U>&) noexcept {}
  T* allocate(std::size_t n) { return static_cast<T*>(BlockPool::Allocate(n * sizeof(T))); }
  void deallocate(T* p, std::size_t n) noexcept { BlockPool::Release(p, n * sizeof(T)); }
  template <class U>
  bool operator==(const PoolAllocator<U>&) const noexcept {
    return true;
  }
};

}  // namespace engine
