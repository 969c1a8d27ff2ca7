#pragma once
// Minimal CSV: comma-separated cells, double quotes around cells holding commas, quotes or
// line breaks ("" inside quotes is one quote), LF or CRLF line ends.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tablegen {

struct CsvCell {
  std::string text;
  std::size_t line = 0;    // 1-based line where the cell starts
  std::size_t column = 0;  // 1-based character column where the cell starts
};

struct CsvRecord {
  std::vector<CsvCell> cells;
  std::size_t line = 0;
  std::size_t endColumn = 0;  // column just after the record's last character
};

struct CsvError {
  std::size_t line = 0;
  std::size_t column = 0;
  std::string message;
};

struct CsvParse {
  std::vector<CsvRecord> records;
  std::optional<CsvError> error;
};

CsvParse ParseCsv(std::string_view text);

// One cell as CSV, quoted only when it has to be.
std::string CsvEscape(std::string_view cell);

}  // namespace tablegen
