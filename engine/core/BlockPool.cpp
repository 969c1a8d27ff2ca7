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
// Free blocks a thread keeps of each class for itself, taken and given back without the lock.
constexpr unsigned kLocalBlocks = 64;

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

// The calling thread's own free lists. Plain data, readable until the thread ends; a thread that
// is ending hands its blocks to the shared lists and uses those alone from then on.
struct LocalLists {
  FreeBlock* free[kClasses];
  unsigned count[kClasses];
};
enum class LocalState : unsigned char { kUnused, kInUse, kEnded };
thread_local LocalLists tLocal = {};
thread_local LocalState tState = LocalState::kUnused;

void GiveBackLocal() {
  Pool& pool = ThePool();
  std::lock_guard lock(pool.mutex);
  for (std::size_t c = 0; c < kClasses; ++c) {
    while (FreeBlock* block = tLocal.free[c]) {
      tLocal.free[c] = block->next;
      block->next = pool.free[c];
      pool.free[c] = block;
    }
    tLocal.count[c] = 0;
  }
}

struct LocalEnd {
  ~LocalEnd() {
    GiveBackLocal();
    tState = LocalState::kEnded;
  }
};

// The thread's lists, or null once it is ending.
LocalLists* Local() {
  if (tState == LocalState::kInUse) return &tLocal;
  if (tState == LocalState::kEnded) return nullptr;
  thread_local LocalEnd end;  // gives the blocks back when the thread ends
  (void)end;
  tState = LocalState::kInUse;
  return &tLocal;
}

}  // namespace

void* BlockPool::Allocate(std::size_t size) {
  if (size > kMaxPooled) return ::operator new(size);
  const std::size_t c = ClassOf(size);
  const std::size_t blockSize = (c + 1) * kGrain;
  if (LocalLists* local = Local()) {
    if (FreeBlock* block = local->free[c]) {
      local->free[c] = block->next;
      --local->count[c];
      Unpoison(block, blockSize);
      return block;
    }
  }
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
  if (LocalLists* local = Local(); local && local->count[c] < kLocalBlocks) {
    FreeBlock* free = ::new (block) FreeBlock{local->free[c]};
    Poison(free, blockSize);
    local->free[c] = free;
    ++local->count[c];
    return;
  }
  Pool& pool = ThePool();
  std::lock_guard lock(pool.mutex);
  FreeBlock* free = ::new (block) FreeBlock{pool.free[c]};
  Poison(free, blockSize);
  pool.free[c] = free;
}

}  // namespace engine
