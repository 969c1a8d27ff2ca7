#pragma once
// Base of tables kept as plain text: each concrete table supplies Load, usually reading its
// text with LoadTxt.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Orvex::Manager::Table {

class ITable {
 public:
  virtual ~ITable() = default;
  virtual void Load() = 0;

  // The text resource "Table/" + `path` through the resource loader (not kept cached), split
  // at every "##" ("a##b####c" gives a, b, "", c); none (and an error line) when missing.
  [[nodiscard]] std::optional<std::vector<std::string>> LoadTxt(std::string_view path);

  // Splits `text` at every occurrence of `separator`.
  static std::vector<std::string> Split(std::string_view text, std::string_view separator);
};

}  // namespace Orvex::Manager::Table
