#pragma once
// Asset lookup by path without extension, below one or more asset roots searched in
// order (build-made assets first, then authored ones). A missing asset is "none";
// callers log as their own rules say.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Resources {
 public:
  // Roots come from the SF_ASSETS environment variable (':'-separated), else the
  // compiled-in default; SetRoots overrides both (flags, tests).
  static void SetRoots(std::vector<std::filesystem::path> roots);
  static const std::vector<std::filesystem::path>& Roots();

  // The file for `path` with the first matching extension of `extensions` ("" = as given).
  static std::optional<std::filesystem::path> Resolve(std::string_view path,
                                                      const std::vector<std::string>& extensions);

  // Text and raw bytes of a text resource (.txt, .json, .bytes, .csv, or no extension).
  static std::optional<std::string> LoadText(std::string_view path);
  static std::optional<std::vector<std::uint8_t>> LoadBytes(std::string_view path);
};

}  // namespace engine
