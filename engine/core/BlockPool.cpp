#include "engine/core/BlockPool.h"

#include <mutex>

#if defined(__SANITIZE_ADDRESS__)
#define SF_POOL_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SF_POOL_ASAN 1
#endif
#endif
#ifdef SF_POOL_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace engine {
namespace {

constexpr std::size_t kClasses = BlockPool::kMaxPooled / BlockPool::kGrain;

// A free block holds the link to the next one of its class in its first bytes.
struct FreeBlock {
  FreeBlock* next;
};

struct Pool {
  std::mutex mutex;
  FreeBlock* free[kClasses] = {};
};

Pool& ThePool() {
  // Never destroyed: frames may be freed by other objects' destructors at exit.
  static Pool* pool = new Pool();
  return *pool;
}

std::size_t ClassOf(std::size_t size) { return size == 0 ? 0 : (size - 1) / BlockPool::kGrain; }

// Under AddressSanitizer a block on a free list is poisoned but for its link, so that a use
// after release is still reported.
void Poison(void* block, std::size_t blockSize) {
#ifdef SF_POOL_ASAN
  ASAN_POISON_MEMORY_REGION(static_cast<char*>(block) + sizeof(FreeBlock), blockSize - sizeof(FreeBlock));
#else
  (void)block;
  (void)blockSize;
#endif
}

void Unpoison(void* block, std::size_t blockSize) {
#ifdef SF_POOL_ASAN
  ASAN_UNPOISON_MEMORY_REGION(block, blockSize);
#else
  (void)block;
  (void)blockSize;
#endif
}

}  // namespace

void* BlockPool::Allocate(std::size_t size) {
  if (size > kMaxPooled) return ::operator new(size);
  const std::size_t c = ClassOf(size);
  const std::size_t blockSize = (c + 1) * kGrain;
  Pool& pool = ThePool();
  {
    std::lock_guard lock(pool.mutex);
    if (FreeBlock* block = pool.free[c]) {
      pool.free[c] = block->next;
      Unpoison(block, blockSize);
      return block;
    }
  }
  return ::operator new(blockSize);
}

void BlockPool::Release(void* block, std::size_t size) noexcept {
  if (block == nullptr) return;
  if (size > kMaxPooled) {
    ::operator delete(block);
    return;
  }
  const std::size_t c = ClassOf(size);
  const std::size_t blockSize = (c + 1) * kGrain;
  Pool& pool = ThePool();
  std::lock_guard lock(pool.mutex);
  FreeBlock* free = ::new (block) FreeBlock{pool.free[c]};
  Poison(free, blockSize);
  pool.free[c] = free;
}

}  // namespace engine
