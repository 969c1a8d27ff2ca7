/*
 * Splits CSV text into records of cells in one pass, and quotes cells for writing. Index, line and
 * column advance together, so cells and errors carry 1-based positions. The first error ends
 * parsing, with only the records completed before it in the result.
 */
#include "tools/tablegen/Csv.h"

namespace tablegen {

CsvParse ParseCsv(std::string_view text) {
  CsvParse out;
  std::size_t i = 0, line = 1, col = 1;
  const std::size_t n = text.size();
  while (i < n) {
    CsvRecord record;
    record.line = line;
    while (true) {
      CsvCell cell;
      cell.line = line;
      cell.column = col;
      if (i < n && text[i] == '"') {
        ++i, ++col;
        bool closed = false;
        while (i < n) {
          char c = text[i];
          if (c == '"') {
            // A doubled quote stands for one quote character and does not close the cell.
            if (i + 1 < n && text[i + 1] == '"') {
              cell.text += '"';
              i += 2, col += 2;
              continue;
            }
            ++i, ++col;
            closed = true;
            break;
          }
          cell.text += c;
          ++i;
          if (c == '\n') ++line, col = 1;
          else ++col;
        }
        if (!closed) {
          out.error = CsvError{cell.line, cell.column, "unterminated quoted cell"};
          return out;
        }
        if (i < n && text[i] != ',' && text[i] != '\n' && text[i] != '\r') {
          out.error = CsvError{line, col, "unexpected character after a quoted cell"};
          return out;
        }
      } else {
        while (i < n && text[i] != ',' && text[i] != '\n' && text[i] != '\r') {
          if (text[i] == '"') {
            out.error = CsvError{line, col, "quote inside an unquoted cell"};
            return out;
          }
          cell.text += text[i];
          ++i, ++col;
        }
      }
      record.cells.push_back(std::move(cell));
      // A comma always starts another cell, so "1," gives two cells, the second empty.
      if (i < n && text[i] == ',') {
        ++i, ++col;
        continue;
      }
      break;
    }
    // One past the last cell: 6 for "1,101".
    record.endColumn = col;
    if (i < n && text[i] == '\r') {
      if (i + 1 < n && text[i + 1] == '\n') ++i;
      else {
        out.error = CsvError{line, col, "carriage return without line feed"};
        return out;
      }
    }
    // At the end of the text there is nothing to skip, so the last line may lack its line feed.
    if (i < n) ++i;  // the line feed
    ++line, col = 1;
    out.records.push_back(std::move(record));
  }
  return out;
}

std::string CsvEscape(std::string_view cell) {
  if (cell.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(cell);
  std::string out = "\"";
  for (char c : cell) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

}  // namespace tablegen
