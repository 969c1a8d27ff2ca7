#pragma once
// String columns that hold comma-separated lists of ids or names ("101,101,102").
#include <string_view>
#include <vector>

namespace LocalModels {

// Pieces of a list as written (an empty text gives no pieces).
std::vector<std::string_view> SplitList(std::string_view text);

// A piece as a decimal id, surrounding blanks allowed; false (and nothing read) otherwise.
[[nodiscard]] bool ParseListId(std::string_view piece, int& out);

}  // namespace LocalModels
