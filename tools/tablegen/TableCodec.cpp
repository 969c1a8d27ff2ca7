/*
 * Turns table CSV into the binary table format and back, led by a schema's column list. BuildTable
 * parses the CSV, checks the header against the schema and encodes each cell through TableWriter;
 * it stops at the first error, with its line and column, and then returns no bytes. DumpTable lets
 * LocalModels::ReadTableRows decode the file into TextBean rows, which hold every column as text,
 * and joins them into CSV lines. Text may change its spelling on the way through both, but the
 * values stay the same.
 */
#include "tools/tablegen/TableCodec.h"

#include <bit>
#include <charconv>
#include <limits>
#include <memory>

#include "engine/core/Log.h"
#include "tables/LocalModel.h"

namespace tablegen {

using LocalModels::ColumnKind;

// Emits the highest of the count bytes first: 0x0102 with count 2 gives 01, then 02. Bytes of v
// above count are left out.
void TableWriter::WriteBig(std::uint64_t v, int count) {
  for (int i = count - 1; i >= 0; --i) bytes_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Stores the bit pattern, not a rounded text: 1.0f becomes 3F 80 00 00.
void TableWriter::WriteFloat(float v) { WriteBig(std::bit_cast<std::uint32_t>(v), 4); }

void TableWriter::WriteDouble(double v) { WriteBig(std::bit_cast<std::uint64_t>(v), 8); }

bool TableWriter::WriteString(std::string_view text) {
  // At the limit of 32765 bytes the stored length is 32767, the largest 16-bit value. A longer
  // text is refused before anything is written.
  if (text.size() > kMaxStringBytes) return false;
  WriteShort(static_cast<std::int16_t>(text.size() + 2));
  bytes_.insert(bytes_.end(), text.begin(), text.end());
  return true;
}

namespace {

// Accepts the text only if all of it is one number that fits N. std::from_chars skips no spaces
// and takes no leading '+', so the plus sign is stepped over here.
template <typename N>
[[nodiscard]] bool ParseNumber(std::string_view text, N& out) {
  if (text.empty()) return false;
  const char* begin = text.data();
  if (*begin == '+') {
    ++begin;
    // Without this check "+-5" would be read as -5.
    if (begin != text.data() + text.size() && *begin == '-') return false;  // one sign at most
  }
  auto [end, ec] = std::from_chars(begin, text.data() + text.size(), out);
  // The first test rejects values out of range, such as 40000 for a 16-bit column; the second
  // rejects leftovers, as in "12x".
  return ec == std::errc() && end == text.data() + text.size();
}

// Encodes one cell; returns the error message or "".
std::string EncodeCell(TableWriter& w, ColumnKind kind, const std::string& text) {
  auto bad = [&](const char* what) { return "'" + text + "' is not " + what; };
  switch (kind) {
    case ColumnKind::Int: {
      std::int32_t v;
      if (!ParseNumber(text, v)) return bad("a 32-bit integer");
      w.WriteInt(v);
      return "";
    }
    case ColumnKind::Short: {
      std::int16_t v;
      if (!ParseNumber(text, v)) return bad("a 16-bit integer");
      w.WriteShort(v);
      return "";
    }
    case ColumnKind::Long:
    // A date cell is a plain millisecond count and is stored like a long; only the error text
    // differs.
    case ColumnKind::Date: {
      std::int64_t v;
      if (!ParseNumber(text, v)) return bad(kind == ColumnKind::Long ? "a 64-bit integer" : "a millisecond count");
      w.WriteLong(v);
      return "";
    }
    case ColumnKind::Bool:
      // Four spellings are accepted, but a dump writes just true or false, so a cell "1" comes
      // back as "true".
      if (text == "true" || text == "1") w.WriteBool(true);
      else if (text == "false" || text == "0") w.WriteBool(false);
      else return bad("true or false");
      return "";
    case ColumnKind::Float: {
      float v;
      if (!ParseNumber(text, v)) return bad("a number");
      w.WriteFloat(v);
      return "";
    }
    case ColumnKind::Double: {
      double v;
      if (!ParseNumber(text, v)) return bad("a number");
      w.WriteDouble(v);
      return "";
    }
    case ColumnKind::String:
      if (!w.WriteString(text)) return "text of " + std::to_string(text.size()) + " bytes is too long";
      return "";
  }
  // Reached only for a value outside the enum; the text makes BuildTable stop with an error.
  return "unknown column kind";
}

// Without a precision, std::to_chars writes the shortest text that reads back as the same value,
// so 0.1f gives "0.1".
template <typename N>
std::string NumberText(N v) {
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  return ec == std::errc() ? std::string(buf, end) : std::string();
}

// A row decoded column by column into CSV cell texts.
class TextBean final : public LocalModels::LocalBean {
 public:
  explicit TextBean(const LocalModels::TableSchema& schema) : schema_(schema) {}
  std::string GetFilename() override { return std::string(schema_.table); }
  // Gives each row a bean of its own, with no cells yet; readImpl only appends.
  std::unique_ptr<LocalBean> createBean() override { return std::make_unique<TextBean>(schema_); }
  const std::vector<std::string>& Cells() const { return cells_; }

 protected:
  bool readImpl() override {
    for (const auto& column : schema_.columns) {
      // Set before the column is read, so that a problem found while reading can name it.
      column_ = column.name.data();  // the schema's names are literals
      switch (column.kind) {
        case ColumnKind::Int: cells_.push_back(NumberText(readInt())); break;
        case ColumnKind::Short: cells_.push_back(NumberText(readShort())); break;
        case ColumnKind::Long: cells_.push_back(NumberText(readLong())); break;
        case ColumnKind::Bool: cells_.push_back(readBool() ? "true" : "false"); break;
        case ColumnKind::Float: cells_.push_back(NumberText(readFloat())); break;
        case ColumnKind::Double: cells_.push_back(NumberText(readDouble())); break;
        // Takes off the epoch offset and the scale again, which leaves the millisecond count that
        // a date cell holds.
        case ColumnKind::Date: cells_.push_back(NumberText((readDate() - t19700101) / time_factor)); break;
        case ColumnKind::String: cells_.push_back(readLocalString()); break;
      }
    }
    return true;
  }

 private:
  // A reference, so the schema must outlive the builder and the rows made from it.
  const LocalModels::TableSchema& schema_;
  std::vector<std::string> cells_;
};

}  // namespace

BuildResult BuildTable(const LocalModels::TableSchema& schema, std::string_view csv) {
  BuildResult out;
  CsvParse parsed = ParseCsv(csv);
  if (parsed.error) {
    out.error = parsed.error;
    return out;
  }
  if (parsed.records.empty()) {
    out.error = CsvError{1, 1, "missing header line"};
    return out;
  }
  const std::size_t columns = schema.columns.size();
  auto countError = [&](const CsvRecord& r) {
    // With too many cells the error points at the first surplus one, with too few just past the
    // end: for three columns, "1,2" is reported at column 4.
    CsvError e{r.line, r.cells.size() > columns ? r.cells[columns].column : r.endColumn,
               "expected " + std::to_string(columns) + " columns, found " + std::to_string(r.cells.size())};
    return e;
  };
  const CsvRecord& header = parsed.records.front();
  if (header.cells.size() != columns) {
    out.error = countError(header);
    return out;
  }
  for (std::size_t c = 0; c < columns; ++c) {
    // The binary file holds no column names, so swapped columns of the same kind could not be
    // noticed later; names and order must match here.
    if (header.cells[c].text != schema.columns[c].name) {
      out.error = CsvError{header.line, header.cells[c].column,
                           "expected column '" + std::string(schema.columns[c].name) + "', found '" +
                               header.cells[c].text + "'"};
      return out;
    }
  }
  TableWriter w;
  // The header is not a row. At least one record exists at this point, so the subtraction can't
  // wrap.
  w.WriteInt(static_cast<std::int32_t>(parsed.records.size() - 1));
  for (std::size_t r = 1; r < parsed.records.size(); ++r) {
    const CsvRecord& record = parsed.records[r];
    if (record.cells.size() != columns) {
      out.error = countError(record);
      return out;
    }
    // Remembers where the row begins, as its length is known only after the last cell.
    const std::size_t start = w.Bytes().size();
    w.WriteShort(0);  // patched below with the row's byte count
    for (std::size_t c = 0; c < columns; ++c) {
      std::string message = EncodeCell(w, schema.columns[c].kind, record.cells[c].text);
      if (!message.empty()) {
        out.error = CsvError{record.cells[c].line, record.cells[c].column,
                             std::string(schema.columns[c].name) + ": " + message};
        return out;
      }
    }
    // Counts the length field itself: an integer and the text "abc" make 2 + 4 + 5 = 11.
    const std::size_t length = w.Bytes().size() - start;
    // Needed although each string is limited on its own, since several long columns together can
    // exceed the 16-bit field.
    if (length > static_cast<std::size_t>(std::numeric_limits<std::int16_t>::max())) {
      out.error = CsvError{record.line, 1, "row of " + std::to_string(length) + " bytes is too long"};
      return out;
    }
    // High byte first, like the other numbers: a length of 300 is stored as 01 2C.
    w.Bytes()[start] = static_cast<std::uint8_t>(length >> 8);
    w.Bytes()[start + 1] = static_cast<std::uint8_t>(length);
  }
  out.bytes = std::move(w.Bytes());
  return out;
}

DumpResult DumpTable(const LocalModels::TableSchema& schema, std::span<const std::uint8_t> bytes) {
  DumpResult out;
  std::string& csv = out.csv;
  // The names come from the schema, so the header line is there even when the file can't be
  // decoded.
  for (std::size_t c = 0; c < schema.columns.size(); ++c) {
    if (c) csv += ',';
    csv += CsvEscape(schema.columns[c].name);
  }
  csv += '\n';
  if (bytes.empty()) {
    out.error = "empty table file";
    return out;
  }
  // Serves as the pattern for the rows, which are made by its createBean.
  TextBean builder(schema);
  std::string problem = LocalModels::ReadTableRows(bytes, builder, std::string(schema.table),
                                                   [&](std::unique_ptr<LocalModels::LocalBean> row) {
                                                     // The cast holds because TextBean's createBean makes
                                                     // nothing but TextBean objects.
                                                     const auto& cells = static_cast<TextBean&>(*row).Cells();
                                                     for (std::size_t c = 0; c < cells.size(); ++c) {
                                                       if (c) csv += ',';
                                                       csv += CsvEscape(cells[c]);
                                                     }
                                                     csv += '\n';
                                                   });
  if (!problem.empty()) out.error = std::move(problem);
  return out;
}

}  // namespace tablegen
