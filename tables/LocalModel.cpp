/*
 * Walks a table file's bytes: a row count, then rows laid end to end, where each decode returns
 * the offset at which the next row begins. A decoder's failure ends the loop but still counts as
 * success, while an exception from a reader turns into false.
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
  return bytes ? std::move(*bytes) : std::vector<std::uint8_t>{};
}

bool ReadTableRows(std::span<const std::uint8_t> bytes, BeanBuilder& builder, const std::string& path,
                   const std::function<void(std::unique_ptr<LocalBean>)>& append) {
  try {
    // A zero or negative count skips the loop and gives an empty table and true.
    const std::int32_t count = ReadElementCount(bytes);
    int pos = 4;
    for (std::int32_t i = 0; i < count; ++i) {
      std::unique_ptr<LocalBean> row = builder.createBean();
      pos = row->readFromBytes(bytes, pos);
      // Handed over before the offset is checked, since `pos` may already be -1 here.
      append(std::move(row));
      if (pos < 0) {
        engine::log::Error("read resource file failed :: " + path);
        break;
      }
    }
    return true;
  } catch (const std::exception& e) {
    engine::log::Info(path + ": " + e.what());  // names the table file
    return false;
  }
}

}  // namespace LocalModels
