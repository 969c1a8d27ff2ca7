#pragma once
// Row base of every table: the big-endian column readers over the table file's bytes.
#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>

namespace LocalModels {

class LocalBean;

// "column <name>: " for error texts, or "" for no name.
std::string ColumnPrefix(const char* column);

// Raised by the readers when a column runs past the end of the data (or a value is out of
// range); the table store logs its message and stops reading.
class TableReadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What a table store needs of a row kind: its file name and fresh rows.
class BeanBuilder {
 public:
  virtual ~BeanBuilder() = default;
  virtual std::unique_ptr<LocalBean> createBean() = 0;
  virtual std::string GetFilename() = 0;
};

class LocalBean : public BeanBuilder {
 public:
  // Ticks (100 ns) from 0001-01-01 to 1970-01-01 00:00:00, and ticks per millisecond.
  static const std::int64_t t19700101;
  static const std::int32_t time_factor;
  // Text encoding of string columns.
  static constexpr const char* encoding = "UTF-8";

  ~LocalBean() override = default;

  std::string GetFilename() override = 0;
  std::unique_ptr<LocalBean> createBean() override = 0;

  // Decodes one row starting at `startPos` of `raws` (which must outlive the row's reads).
  // Returns the offset just after the row, or -1 when the row's decoder reports failure.
  // Throws TableReadError when the data ends inside the row.
  int readFromBytes(std::span<const std::uint8_t> raws, int startPos);

  std::int16_t readShort();
  bool readBool();
  std::int32_t readInt();
  std::int64_t readLong();
  // Ticks since 0001-01-01: 1970-01-01 plus the stored milliseconds.
  std::int64_t readDate();
  float readFloat();
  double readDouble();
  // A length that counts its own two bytes, then UTF-8 text. An unreadable string logs
  // "get string ecode error ..." and gives "", leaving the cursor where the read stopped.
  std::string readLocalString();
  std::string readCommonString() { return readLocalString(); }
  void readBytes(std::span<std::uint8_t> datas, int buffLength);

  std::int16_t getLength() const { return messageLength; }
  std::string toCommonString(const std::string& key) const { return key; }

  int Position() const { return position; }
  // Name of the column being read or read last (set by the row classes' decoders), or "".
  const char* ColumnName() const { return column_; }
  // Why a string column of the last readFromBytes was unreadable, naming the column ("" when
  // every string read).
  const std::string& StringProblem() const { return stringProblem_; }

 protected:
  // Decodes the row's columns in file order; false reports a bad row.
  [[nodiscard]] virtual bool readImpl() = 0;

  std::int16_t messageLength = 0;
  std::int32_t position = 0;
  std::span<const std::uint8_t> raws;
  const char* column_ = "";

 private:
  std::string stringProblem_;
  // The next `count` bytes, advancing the cursor.
  const std::uint8_t* Take(std::size_t count);
};

}  // namespace LocalModels
