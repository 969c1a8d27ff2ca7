/*
 * Joins text in one shared builder and cuts file names out of paths; Combine returns a copy, so a
 * later call leaves earlier results alone.
 */
#include "framework/Tools/StringTool.h"

#include "engine/core/EngineState.h"

namespace Orvex::Tools {

std::string& StringTool::StrBuilder() { return engine::EngineState::Value<StringTool, std::string>(); }

std::string StringTool::Combine(std::string_view strA, std::string_view strB) {
  std::string& sb = StrBuilder();
  sb.clear();
  sb.append(strA);
  sb.append(strB);
  return sb;
}

std::string StringTool::GetFileName(std::string_view path) {
  const std::size_t slash = path.find_last_of("/\\");
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  // Searched after the folders are cut, so "a.b/c" gives "c"; only the last extension goes:
  // "x.tar.gz" gives "x.tar".
  const std::size_t dot = name.rfind('.');
  if (dot != std::string_view::npos) name = name.substr(0, dot);
  return std::string(name);
}

}  // namespace Orvex::Tools
