/*
 * Builds table files byte by byte and puts them where the loader looks for them. The small helpers
 * return big-endian pieces that Cat joins into rows, and TableFiles makes a temporary directory
 * the asset root before each test. Write has to come before the first load of the table it is
 * meant for.
 */
#pragma once
// Table files written into a temporary asset root for the length of a test.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/core/Resources.h"
#include "tables/GameTypeProvider.h"
#include "tests/support/TempDir.h"

namespace tabletest {

using Bytes = std::vector<std::uint8_t>;

inline Bytes B(std::initializer_list<int> bytes) {
  Bytes out;
  for (int b : bytes) out.push_back(static_cast<std::uint8_t>(b));
  return out;
}

inline Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

inline Bytes Int(std::int32_t v) {
  // Shifting the unsigned value gives the two's complement bytes: -1 becomes FF FF FF FF.
  auto u = static_cast<std::uint32_t>(v);
  return B({int(u >> 24 & 0xFF), int(u >> 16 & 0xFF), int(u >> 8 & 0xFF), int(u & 0xFF)});
}

inline Bytes Short(std::int16_t v) {
  auto u = static_cast<std::uint16_t>(v);
  return B({int(u >> 8), int(u & 0xFF)});
}

inline Bytes Str(const std::string& s) {
  // The length counts its own two bytes: "abc" is stored as 00 05 61 62 63.
  Bytes out = Short(static_cast<std::int16_t>(s.size() + 2));
  out.insert(out.end(), s.begin(), s.end());
  return out;
}

class TableFiles : public ::testing::Test {
 protected:
  void SetUp() override { engine::Resources::SetRoots({dir_.Path()}); }

  std::filesystem::path FileOf(const std::string& name) const {
    return dir_.Path() / "Pack" / "ExcelData" / (name + ".bytes");
  }

  void Write(const std::string& name, const Bytes& bytes) const {
    auto path = FileOf(name);
    std::filesystem::create_directories(path.parent_path());
    // Truncates, so a second Write replaces the file completely.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }

  sftest::TempDir dir_;

 private:
};

}  // namespace tabletest
