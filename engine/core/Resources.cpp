#include "engine/core/Resources.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

namespace engine {
namespace {

std::vector<std::filesystem::path> SplitRoots(std::string_view text) {
  std::vector<std::filesystem::path> out;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find(':', start);
    if (end == std::string_view::npos) end = text.size();
    if (end > start) out.emplace_back(std::string(text.substr(start, end - start)));
    start = end + 1;
  }
  return out;
}

std::vector<std::filesystem::path>& RootList() {
  static std::vector<std::filesystem::path> roots = [] {
    if (const char* env = std::getenv("SF_ASSETS"); env && *env) return SplitRoots(env);
#ifdef SF_DEFAULT_ASSET_ROOTS
    return SplitRoots(SF_DEFAULT_ASSET_ROOTS);
#else
    return std::vector<std::filesystem::path>{"assets"};
#endif
  }();
  return roots;
}

const std::vector<std::string> kTextExtensions = {".txt", ".json", ".bytes", ".csv", ""};

// Asset paths are relative and may not climb out of their root.
bool IsSafeRelative(std::string_view path) {
  if (path.empty() || path.front() == '/') return false;
  std::filesystem::path p{std::string(path)};
  for (const auto& part : p) {
    if (part == "..") return false;
  }
  return true;
}

}  // namespace

void Resources::SetRoots(std::vector<std::filesystem::path> roots) { RootList() = std::move(roots); }

const std::vector<std::filesystem::path>& Resources::Roots() { return RootList(); }

std::optional<std::filesystem::path> Resources::Resolve(std::string_view path,
                                                        const std::vector<std::string>& extensions) {
  if (!IsSafeRelative(path)) return std::nullopt;
  for (const auto& root : RootList()) {
    for (const auto& ext : extensions) {
      std::filesystem::path candidate = root / (std::string(path) + ext);
      std::error_code ec;
      if (std::filesystem::is_regular_file(candidate, ec)) return candidate;
    }
  }
  return std::nullopt;
}

std::optional<std::string> Resources::LoadText(std::string_view path) {
  auto file = Resolve(path, kTextExtensions);
  if (!file) return std::nullopt;
  std::ifstream in(*file, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::optional<std::vector<std::uint8_t>> Resources::LoadBytes(std::string_view path) {
  auto file = Resolve(path, kTextExtensions);
  if (!file) return std::nullopt;
  std::ifstream in(*file, std::ios::binary);
  if (!in) return std::nullopt;
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace engine
