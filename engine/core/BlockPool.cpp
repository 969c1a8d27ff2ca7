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
// Blocks moved at once between a thread's list and the shared one.
constexpr unsigned kBatchBlocks = kLocalBlocks / 2;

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

// Moves up to `n` blocks from the front of free list `from` to the front of `to`; returns how
// many went. Only the links are read (they stay unpoisoned).
unsigned MoveBlocks(FreeBlock*& from, FreeBlock*& to, unsigned n) {
  FreeBlock* head = from;
  if (!head || n == 0) return 0;
  FreeBlock* tail = head;
  unsigned moved = 1;
  while (moved < n && tail->next) {
    tail = tail->next;
    ++moved;
  }
  from = tail->next;
  tail->next = to;
  to = head;
  return moved;
}

}  // namespace

void* BlockPool::Allocate(std::size_t size) {
  if (size > kMaxPooled) return ::operator new(size);
  const std::size_t c = ClassOf(size);
  const std::size_t blockSize = (c + 1) * kGrain;
  LocalLists* local = Local();
  if (local && !local->free[c]) {
    // Refill the thread's list with a batch from the shared one: one lock for many requests.
    Pool& pool = ThePool();
    std::lock_guard lock(pool.mutex);
    local->count[c] += MoveBlocks(pool.free[c], local->free[c], kBatchBlocks);
  }
  if (local) {
    if (FreeBlock* block = local->free[c]) {
      local->free[c] = block->next;
      --local->count[c];
      Unpoison(block, blockSize);
      return block;
    }
    return ::operator new(blockSize);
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
  if (LocalLists* local = Local()) {
    if (local->count[c] >= kLocalBlocks) {
      // A full list hands a batch to the shared one: one lock for many releases.
      Pool& pool = ThePool();
      std::lock_guard lock(pool.mutex);
      local->count[c] -= MoveBlocks(local->free[c], pool.free[c], kBatchBlocks);
    }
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
