#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <thread>
#include <vector>

#include "engine/core/BlockPool.h"

using engine::BlockPool;

namespace {

struct Held {
  unsigned char* p;
  std::size_t size;
  unsigned char fill;
};

void Take(std::vector<Held>& held, std::size_t size, unsigned char fill) {
  auto* p = static_cast<unsigned char*>(BlockPool::Allocate(size));
  ASSERT_EQ(reinterpret_cast<std::uintptr_t>(p) % alignof(std::max_align_t), 0u);
  std::memset(p, fill, size);
  held.push_back({p, size, fill});
}

// Every block still held keeps what was written into it, whatever was taken and given back since.
void ExpectIntact(const std::vector<Held>& held) {
  for (const Held& h : held) {
    for (std::size_t i = 0; i < h.size; ++i) ASSERT_EQ(h.p[i], h.fill) << "block of " << h.size << " bytes";
  }
}

// Sizes around the class edges and past the pooled range.
constexpr std::size_t kSizes[] = {1, 31, 32, 33, 200, 1000, 2047, 2048, 2049, 10000};

}  // namespace

TEST(BlockPoolTest, HeldBlocksNeverShareMemoryThroughReleasesAndReuse) {
  std::vector<Held> held;
  unsigned char fill = 1;
  for (int round = 0; round < 3; ++round) {
    for (std::size_t size : kSizes) Take(held, size, fill++);
    ExpectIntact(held);
    // Give back every other block; the next round reuses them among the ones still held.
    std::vector<Held> kept;
    for (std::size_t i = 0; i < held.size(); ++i) {
      if (i % 2 == 0) BlockPool::Release(held[i].p, held[i].size);
      else kept.push_back(held[i]);
    }
    held = kept;
    ExpectIntact(held);
  }
  for (const Held& h : held) BlockPool::Release(h.p, h.size);
  BlockPool::Release(nullptr, 8);  // a no-op
}

TEST(BlockPoolTest, ThreadsTakeAndGiveBackAtOnce) {
  std::vector<std::thread> threads;
  std::vector<int> failures(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t, &failures] {
      const auto fill = static_cast<unsigned char>(t + 1);
      for (int i = 0; i < 2000; ++i) {
        const std::size_t size = kSizes[static_cast<std::size_t>(i) % std::size(kSizes)];
        auto* p = static_cast<unsigned char*>(BlockPool::Allocate(size));
        std::memset(p, fill, size);
        for (std::size_t k = 0; k < size; k += 7) failures[static_cast<std::size_t>(t)] += p[k] != fill;
        BlockPool::Release(p, size);
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(failures, std::vector<int>(4, 0));
}

TEST(BlockPoolTest, AllocatorServesSharedObjectsAndContainers) {
  auto shared = std::allocate_shared<std::vector<int>>(engine::PoolAllocator<std::vector<int>>{}, 3, 7);
  std::weak_ptr<std::vector<int>> watch = shared;
  std::vector<int, engine::PoolAllocator<int>> list;
  for (int i = 0; i < 1000; ++i) list.push_back(i);  // grows past the pooled sizes
  EXPECT_EQ(list[999], 999);
  EXPECT_EQ(*shared, (std::vector<int>{7, 7, 7}));
  shared.reset();
  EXPECT_TRUE(watch.expired());
}

// Blocks taken on one thread and given back on another, by a thread that then ends with them:
// they serve later requests intact and none is lost (the leak checker of the test build sees it).
TEST(BlockPoolTest, BlocksGivenBackOnAnotherThreadThatEndsServeLaterRequests) {
  std::vector<Held> held;
  unsigned char fill = 1;
  for (int round = 0; round < 100; ++round) {
    for (std::size_t size : kSizes) Take(held, size, fill);
  }
  std::thread([&held] {
    for (const Held& h : held) BlockPool::Release(h.p, h.size);
  }).join();
  std::vector<Held> again;
  for (int round = 0; round < 100; ++round) {
    for (std::size_t size : kSizes) Take(again, size, ++fill);
    ExpectIntact(again);
  }
  for (const Held& h : again) BlockPool::Release(h.p, h.size);
}

// Many blocks of one class held at once on several threads: the free lists fill up and run dry
// over and over while the others do the same. No block may be handed out twice (each keeps its
// fill) nor lost.
TEST(BlockPoolTest, ThreadsHoldingManyBlocksGetEachBlockOnce) {
  constexpr std::size_t kClassSizes[] = {40, 64, 500};
  std::vector<std::thread> threads;
  std::vector<int> failures(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t, &failures, &kClassSizes] {
      const std::size_t size = kClassSizes[static_cast<std::size_t>(t) % std::size(kClassSizes)];
      for (int round = 0; round < 20; ++round) {
        std::vector<unsigned char*> held;
        const auto fill = static_cast<unsigned char>(t * 50 + round + 1);
        for (int i = 0; i < 300; ++i) {
          auto* p = static_cast<unsigned char*>(BlockPool::Allocate(size));
          std::memset(p, fill, size);
          held.push_back(p);
        }
        for (unsigned char* p : held) {
          for (std::size_t k = 0; k < size; ++k) failures[static_cast<std::size_t>(t)] += p[k] != fill;
        }
        std::vector<unsigned char*> sorted = held;
        std::sort(sorted.begin(), sorted.end());
        failures[static_cast<std::size_t>(t)] +=
            static_cast<int>(sorted.end() - std::unique(sorted.begin(), sorted.end()));
        for (unsigned char* p : held) BlockPool::Release(p, size);
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(failures, std::vector<int>(4, 0));

  // The main thread takes many of a class, gives them back, and takes them again: every block
  // stays whole while held.
  std::vector<Held> held;
  for (int i = 0; i < 300; ++i) Take(held, 64, static_cast<unsigned char>(i % 250 + 1));
  ExpectIntact(held);
  for (const Held& h : held) BlockPool::Release(h.p, h.size);
  held.clear();
  for (int i = 0; i < 300; ++i) Take(held, 64, static_cast<unsigned char>(i % 250 + 1));
  ExpectIntact(held);
  for (const Held& h : held) BlockPool::Release(h.p, h.size);
}
