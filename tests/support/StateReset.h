#pragma once
// Checks that one reset of the engine state puts values of some layer back to their start; a
// start of the program within a test.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <initializer_list>
#include <vector>

#include "engine/core/EngineState.h"
#include "engine/core/Resources.h"
#include "engine/store/Prefs.h"

namespace sftest {

// What a new process of the program starts from, within this one: the process state at its
// start values through the one reset, on the same preference store's file and asset roots
// (the machine keeps those between starts). Never during a frame.
inline void RestartProcessState() {
  const std::filesystem::path store = engine::Prefs::Store().File();
  const std::vector<std::filesystem::path> roots = engine::Resources::Roots();
  engine::EngineState::Reset();
  engine::Prefs::Open(store);
  engine::Resources::SetRoots(roots);
}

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
