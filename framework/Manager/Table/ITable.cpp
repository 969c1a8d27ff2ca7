#include "framework/Manager/Table/ITable.h"

#include "engine/core/Resources.h"
#include "framework/Extends/LoggerOut.h"
#include "framework/Tools/StringTool.h"

namespace Orvex::Manager::Table {

namespace {
constexpr const char* kTablePath = "Table/";
}

std::optional<std::vector<std::string>> ITable::LoadTxt(std::string_view path) {
  // Read once, not kept: tables hold what they need of the text.
  const std::optional<std::string> text = engine::Resources::LoadText(Tools::StringTool::Combine(kTablePath, path));
  if (!text) {
    Extends::LoggerOut::Error(std::string("load table error:") + std::string(path));
    return std::nullopt;
  }
  return Split(*text, "##");
}

std::vector<std::string> ITable::Split(std::string_view text, std::string_view separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t at; (at = text.find(separator, start)) != std::string_view::npos; start = at + separator.size()) {
    parts.emplace_back(text.substr(start, at - start));
  }
  parts.emplace_back(text.substr(start));
  return parts;
}

}  // namespace Orvex::Manager::Table
