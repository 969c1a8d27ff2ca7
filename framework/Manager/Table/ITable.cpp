/*
 * Loads a table's text through the shared resource cache and cuts it into parts. The parts are
 * copies, so they outlive the cached asset.
 */
#include "framework/Manager/Table/ITable.h"

#include "engine/core/Asset.h"
#include "framework/Config/UrlCfg.h"
#include "framework/Extends/LoggerOut.h"
#include "framework/Manager/LoaderManager.h"

namespace Orvex::Manager::Table {

std::optional<std::vector<std::string>> ITable::LoadTxt(std::string_view path) {
  // Not kept cached: tables hold what they need of the text.
  const auto asset = LoaderManager::Ins().Load<engine::TextAsset>(Config::UrlCfg::GetTablePath(path), false);
  if (!asset) {
    Extends::LoggerOut::Error(std::string("load table error:") + std::string(path));
    return std::nullopt;
  }
  return Split(asset->Text(), "##");
}

std::vector<std::string> ITable::Split(std::string_view text, std::string_view separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  // Each step resumes just after the separator, so it must not be empty. For "a##b" the match at 1
  // yields "a" and start becomes 3.
  for (std::size_t at; (at = text.find(separator, start)) != std::string_view::npos; start = at + separator.size()) {
    parts.emplace_back(text.substr(start, at - start));
  }
  // The rest is added even when empty: "a##" gives "a" and "", and empty text gives one empty
  // part.
  parts.emplace_back(text.substr(start));
  return parts;
}

}  // namespace Orvex::Manager::Table
