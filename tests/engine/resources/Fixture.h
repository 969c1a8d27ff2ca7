#pragma once
// Shared set-up: the test asset folder (plus a scratch folder searched first) as the asset
// roots, the test component types registered, a fresh frame loop and captured logs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "TestTypes.h"
#include "engine/core/App.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/Time.h"
#include "tests/support/TempDir.h"

namespace restest {

class ResourcesFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    Events().clear();
    RegisterTestTypes();
    engine::Resources::SetRoots({scratch.Path(), SF_RESOURCES_TEST_ASSETS});
  }
  // Writes a file below the scratch root.
  void Write(const std::string& relative, const std::string& content) const { scratch.Write(relative, content); }

  sftest::TempDir scratch;
  engine::log::Capture logs;
  engine::App app;
  engine::Scene& scene = app.GetScene();
};

}  // namespace restest
