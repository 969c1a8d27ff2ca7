// Table file reader: any bytes, decoded as each of the five tables. Reading must stop
// cleanly (a logged failure at most) and leave rows whose columns are all readable.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "tables/Bean/Beans.h"
#include "tables/LocalModel.h"

namespace {

template <typename T>
void Decode(std::span<const std::uint8_t> bytes) {
  T builder;
  std::vector<std::unique_ptr<T>> rows;
  LocalModels::ReadTableRows(bytes, builder, "fuzz", [&](std::unique_ptr<LocalModels::LocalBean> row) {
    rows.emplace_back(static_cast<T*>(row.release()));
  });
  std::size_t sink = 0;
  for (const auto& row : rows) sink += static_cast<std::size_t>(row->ID()) + static_cast<std::size_t>(row->getLength());
  if (rows.size() > bytes.size()) __builtin_trap();  // every row consumes bytes
  (void)sink;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = [] {
    engine::log::SetConsoleEnabled(false);
    return true;
  }();
  (void)quiet;
  std::span<const std::uint8_t> bytes(data, size);
  Decode<LocalModels::Bean::Level_Map>(bytes);
  Decode<LocalModels::Bean::Level_MapItem>(bytes);
  Decode<LocalModels::Bean::Level_Inf>(bytes);
  Decode<LocalModels::Bean::Mat_Map>(bytes);
  Decode<LocalModels::Bean::Mat_Item>(bytes);
  return 0;
}
