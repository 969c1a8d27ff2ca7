#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <stdexcept>
#include <utility>

#include "engine/core/InlineFunction.h"

using engine::InlineFunction;

namespace {

// Captures kept inline and captures too large for the buffer behave the same way: called with
// their state, moved with it, released once when the wrapper holding them goes.
template <std::size_t Padding>
struct CountingCallable {
  std::shared_ptr<int> calls;
  std::array<char, Padding> padding{};
  int operator()(int add) { return *calls += add; }
};

template <class F>
void ExpectCallsMovesAndReleases(F callable, const std::shared_ptr<int>& calls) {
  {
    InlineFunction<int(int), 32> f = std::move(callable);
    ASSERT_TRUE(f);
    EXPECT_EQ(f(2), 2);
    InlineFunction<int(int), 32> g = std::move(f);
    EXPECT_FALSE(f);
    EXPECT_EQ(g(3), 5);  // the same state went along
    InlineFunction<int(int), 32> h;
    h = std::move(g);
    EXPECT_EQ(h(1), 6);
    EXPECT_EQ(calls.use_count(), 2);  // one copy of the capture, in `h`
  }
  EXPECT_EQ(calls.use_count(), 1);
}

}  // namespace

TEST(InlineFunctionTest, SmallAndLargeCallablesCallMoveAndRelease) {
  auto small = std::make_shared<int>(0);
  ExpectCallsMovesAndReleases(CountingCallable<1>{small}, small);
  auto large = std::make_shared<int>(0);
  ExpectCallsMovesAndReleases(CountingCallable<200>{large}, large);
}

TEST(InlineFunctionTest, MutableStateLastsBetweenCallsAndResetReleasesIt) {
  auto owned = std::make_shared<int>(7);
  InlineFunction<int()> next = [owned, n = 0]() mutable { return ++n; };
  EXPECT_EQ(next(), 1);
  EXPECT_EQ(next(), 2);
  next = nullptr;
  EXPECT_FALSE(next);
  EXPECT_EQ(owned.use_count(), 1);
}

TEST(InlineFunctionTest, EmptySourcesMakeAnEmptyWrapperThatThrowsWhenCalled) {
  InlineFunction<void()> none;
  EXPECT_FALSE(none);
  EXPECT_THROW(none(), std::bad_function_call);
  std::function<void()> emptyStd;
  InlineFunction<void()> fromEmpty = emptyStd;
  EXPECT_FALSE(fromEmpty);
  void (*nullPtr)() = nullptr;
  InlineFunction<void()> fromNull = nullPtr;
  EXPECT_FALSE(fromNull);

  int calls = 0;
  std::function<void()> full = [&] { ++calls; };
  InlineFunction<void()> fromFull = full;  // a copy: the source still works
  fromFull();
  full();
  EXPECT_EQ(calls, 2);
}

TEST(InlineFunctionTest, AThrowingCallLeavesTheWrapperUsable) {
  int calls = 0;
  InlineFunction<void(bool)> f = [&](bool fail) {
    ++calls;
    if (fail) throw std::runtime_error("no");
  };
  EXPECT_THROW(f(true), std::runtime_error);
  f(false);
  EXPECT_EQ(calls, 2);
}
