#pragma once
// Checks that one reset of the engine state puts values of some layer back to their start.
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>

#include "engine/core/EngineState.h"

namespace sftest {

struct ResetCase {
  const char* value;               // what is checked, for the failure's trace
  std::function<void()> change;    // moves it away from its start
  std::function<bool()> atStart;   // it is at its start
};

// Each case is at its start after a reset, shows its change, and is at its start again after
// the next reset.
inline void ExpectOneResetRestores(std::initializer_list<ResetCase> cases) {
  for (const ResetCase& c : cases) {
    SCOPED_TRACE(c.value);
    engine::EngineState::Reset();
    ASSERT_TRUE(c.atStart());
    engine::EngineState::Reset();  // what the check itself made goes too
    c.change();
    EXPECT_FALSE(c.atStart()) << "the change shows";
    engine::EngineState::Reset();
    EXPECT_TRUE(c.atStart());
  }
}

}  // namespace sftest
