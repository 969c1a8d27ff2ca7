#pragma once
// Table files from CSV and back, by the column lists of tables/Schema.h. The CSV's first
// line names the columns in file order; each further line is one row.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tables/Schema.h"
#include "tools/tablegen/Csv.h"

namespace tablegen {

// Big-endian column encoders, the inverse of LocalModels::LocalBean's readers.
class TableWriter {
 public:
  void WriteShort(std::int16_t v) { WriteBig(static_cast<std::uint16_t>(v), 2); }
  void WriteInt(std::int32_t v) { WriteBig(static_cast<std::uint32_t>(v), 4); }
  void WriteLong(std::int64_t v) { WriteBig(static_cast<std::uint64_t>(v), 8); }
  void WriteBool(bool v) { WriteShort(v ? 1 : 0); }
  void WriteFloat(float v);
  void WriteDouble(double v);
  void WriteDateMillis(std::int64_t millis) { WriteLong(millis); }
  // False when the text is too long for the length field.
  bool WriteString(std::string_view text);

  std::vector<std::uint8_t>& Bytes() { return bytes_; }

  // Longest string a column can hold (the length counts its own two bytes).
  static constexpr std::size_t kMaxStringBytes = 32767 - 2;

 private:
  void WriteBig(std::uint64_t v, int count);
  std::vector<std::uint8_t> bytes_;
};

struct BuildResult {
  std::vector<std::uint8_t> bytes;
  std::optional<CsvError> error;
};

// Encodes the CSV rows; each row's length field holds the row's byte count.
BuildResult BuildTable(const LocalModels::TableSchema& schema, std::string_view csv);

struct DumpResult {
  std::string csv;
  std::optional<std::string> error;
};

// Decodes a table file to CSV (header line of column names, then one line per row).
DumpResult DumpTable(const LocalModels::TableSchema& schema, std::span<const std::uint8_t> bytes);

}  // namespace tablegen
