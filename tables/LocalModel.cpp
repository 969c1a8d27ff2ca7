/*
 * Loads a table's bytes and turns them into rows: a four-byte row count, then the rows back to
 * back, each starting where the one before ended. ReadTableRows hands good rows to append and
 * stops at the first problem, returning its text, or an empty string on success.
 */
#include "tables/LocalModel.h"

#include "engine/core/Resources.h"

namespace LocalModels {
namespace {
// Reads the row count through a bean-less cursor.
class CountReader final : public LocalBean {
 public:
  std::string GetFilename() override { return ""; }
  std::unique_ptr<LocalBean> createBean() override { return std::make_unique<CountReader>(); }
  std::int32_t Count(std::span<const std::uint8_t> data) {
    raws = data;
    position = 0;
    return readInt();
  }

 protected:
  bool readImpl() override { return true; }
};
}  // namespace

std::int32_t ReadElementCount(std::span<const std::uint8_t> raws) { return CountReader().Count(raws); }

std::vector<std::uint8_t> LoadTableBytes(const std::string& path) {
  auto bytes = engine::Resources::LoadBytes(path);
  // A resource that did not load becomes empty data, which ReadTableRows reports as a row count
  // failure.
  return bytes ? std::move(*bytes) : std::vector<std::uint8_t>{};
}

std::string ReadTableRows(std::span<const std::uint8_t> bytes, BeanBuilder& builder, const std::string& path,
                          const std::function<void(std::unique_ptr<LocalBean>)>& append) {
  std::int32_t count = 0;
  try {
    count = ReadElementCount(bytes);
  } catch (const std::exception& e) {
    return std::string("row count: ") + e.what();
  }
  if (count < 0) return "row count " + std::to_string(count) + " is negative";
  int pos = 4;
  for (std::int32_t i = 0; i < count; ++i) {
    const std::string row = "row " + std::to_string(i + 1) + " of " + std::to_string(count) + ", ";
    std::unique_ptr<LocalBean> bean = builder.createBean();
    try {
      pos = bean->readFromBytes(bytes, pos);
    } catch (const std::exception& e) {
      return row + ColumnPrefix(bean->ColumnName()) + e.what();
    }
    if (pos < 0) {
      engine::log::Error("read resource file failed :: " + path);
      return row + "its decoder rejected it";
    }
    // An unreadable string does not stop the decoder, so it is caught here. This row is dropped,
    // while earlier ones have already gone to append.
    if (!bean->StringProblem().empty()) return row + bean->StringProblem();
    append(std::move(bean));
  }
  // Catches a count or column list that does not match the file, after the rows were appended.
  if (static_cast<std::size_t>(pos) != bytes.size())
    return std::to_string(bytes.size() - static_cast<std::size_t>(pos)) + " bytes after the last row";
  return "";
}

}  // namespace LocalModels
