#pragma once
// Text joining and path helpers. Main thread only: Combine shares one builder.
#include <string>
#include <string_view>

namespace Orvex::Tools {

class StringTool {
 public:
  // `strA` followed by `strB`.
  static std::string Combine(std::string_view strA, std::string_view strB);
  // The last component of `path` without its extension ("UI/levelMain.prefab" -> "levelMain").
  static std::string GetFileName(std::string_view path);

 private:
  static std::string& StrBuilder();
};

}  // namespace Orvex::Tools
