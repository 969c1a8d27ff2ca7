// Decoding a table of about 10 MB. The baseline is a memcpy of the same bytes, measured in
// the same run; "x_memcpy" is decoding time over copying time.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "tables/Bean/Beans.h"
#include "tables/LocalModel.h"
#include "tools/tablegen/TableCodec.h"

namespace {

using Clock = std::chrono::steady_clock;
using LocalModels::Bean::Mat_Item;

// Mat_Item rows (one int, six strings) until the file passes 10 MB.
const std::vector<std::uint8_t>& TableBytes() {
  // Built on first use and kept for the whole run, so the copying baseline and the decoder work on
  // the same bytes and generation happens once.
  static const std::vector<std::uint8_t> bytes = [] {
    constexpr std::size_t kTarget = 10u << 20;
    tablegen::TableWriter rows;
    std::int32_t count = 0;
    while (rows.Bytes().size() < kTarget) {
      const std::string n = std::to_string(count);
      const std::size_t start = rows.Bytes().size();
      // Placeholder for the row's length, which is unknown until its strings are written. It is
      // filled in below, and the length counts these two bytes too because start is taken before
      // them.
      rows.WriteShort(0);
      rows.WriteInt(count);
      rows.WriteString("cube_theme_" + n);
      rows.WriteString("role_theme_" + n);
      rows.WriteString("enemy_theme_" + n);
      rows.WriteString("697CFF");
      rows.WriteString("lastenemy_theme_" + n);
      rows.WriteString("lastcube_theme_" + n);
      const std::size_t length = rows.Bytes().size() - start;
      // The length goes in high byte first: a row of 300 bytes is stored as 1, 44. Two bytes hold
      // at most 65535, so a row must stay below 64 KiB.
      rows.Bytes()[start] = static_cast<std::uint8_t>(length >> 8);
      rows.Bytes()[start + 1] = static_cast<std::uint8_t>(length);
      ++count;
    }
    // The row count comes first in the file but is known only after the loop, so the rows are
    // built in a writer of their own and appended behind it.
    tablegen::TableWriter file;
    file.WriteInt(count);
    file.Bytes().insert(file.Bytes().end(), rows.Bytes().begin(), rows.Bytes().end());
    return file.Bytes();
  }();
  return bytes;
}

std::size_t Decode(const std::vector<std::uint8_t>& bytes) {
  Mat_Item builder;
  std::vector<std::unique_ptr<Mat_Item>> rows;
  LocalModels::ReadTableRows(bytes, builder, "bench", [&](std::unique_ptr<LocalModels::LocalBean> row) {
    // release() passes ownership from the base pointer to the typed one. The rows stay alive until
    // Decode returns, so allocating and freeing them is part of the measured time.
    rows.emplace_back(static_cast<Mat_Item*>(row.release()));
  });
  return rows.size();
}

// Seconds per memcpy of the table, measured once per run.
double MemcpySeconds() {
  static const double seconds = [] {
    const auto& bytes = TableBytes();
    std::vector<std::uint8_t> copy(bytes.size());
    constexpr int kRounds = 50;
    const auto start = Clock::now();
    for (int i = 0; i < kRounds; ++i) {
      std::memcpy(copy.data(), bytes.data(), bytes.size());
      // Keeps the compiler from dropping copies whose result is never read.
      benchmark::ClobberMemory();
    }
    return std::chrono::duration<double>(Clock::now() - start).count() / kRounds;
  }();
  return seconds;
}

void BM_BaselineMemcpy(benchmark::State& state) {
  const auto& bytes = TableBytes();
  std::vector<std::uint8_t> copy(bytes.size());
  for (auto _ : state) {
    std::memcpy(copy.data(), bytes.data(), bytes.size());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_BaselineMemcpy)->Unit(benchmark::kMillisecond);

void BM_DecodeTable(benchmark::State& state) {
  engine::log::SetConsoleEnabled(false);
  const auto& bytes = TableBytes();
  // Taken before the clock starts: the first call runs 50 copies, which must not count as decoding
  // time.
  const double floor = MemcpySeconds();
  std::size_t rows = 0;
  const auto start = Clock::now();
  for (auto _ : state) {
    rows = Decode(bytes);
    benchmark::DoNotOptimize(rows);
  }
  // The divisor falls back to 1 so that a run without iterations does not divide by zero.
  const double each = std::chrono::duration<double>(Clock::now() - start).count() /
                      static_cast<double>(state.iterations() ? state.iterations() : 1);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
  state.counters["rows"] = static_cast<double>(rows);
  state.counters["x_memcpy"] = each / floor;
}
BENCHMARK(BM_DecodeTable)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
