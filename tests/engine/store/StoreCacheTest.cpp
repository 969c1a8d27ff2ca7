// The open store remembers what it read and wrote: its answers must stay those of the file,
// which a reopened store (a restart) reads afresh.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cmath>
#include <functional>
#include <string>

#include "engine/core/Log.h"
#include "engine/store/Prefs.h"
#include "tests/support/TempDir.h"

using engine::PrefStore;
namespace fs = std::filesystem;

namespace {

// Runs write, read and delete sequences against a preference store, then checks its answers twice:
// on the store that ran the steps and on a second one opened on the same file. Each case pairs
// steps, which may read and write, with a check that takes a const store, so one set of
// expectations serves both. A difference between the two shows that what the store holds in memory
// has drifted from the file. Two separate tests cover a write that fails and a switch to another
// file.
struct CacheCase {
  // Becomes the suffix of the generated test's name, so it must be unique here and hold only
  // letters and digits.
  const char* name;
  std::function<void(PrefStore&)> steps;  // reads mixed with writes, so that answers are remembered
  std::function<void(const PrefStore&)> check;
};

class StoreCacheTest : public ::testing::TestWithParam<CacheCase> {};

}  // namespace

TEST_P(StoreCacheTest, OpenStoreAnswersAsTheReopenedFile) {
  const CacheCase& c = GetParam();
  sftest::TempDir dir;
  const fs::path file = dir / "prefs.db";
  {
    // The steps never call Flush, so the second check also needs the writes to be in the file once
    // this store is destroyed. The block ends its life before the next one opens.
    PrefStore store(file);
    c.steps(store);
    SCOPED_TRACE("open store");
    c.check(store);
  }
  PrefStore reopened(file);
  SCOPED_TRACE("reopened");
  c.check(reopened);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, StoreCacheTest,
    ::testing::Values(
        CacheCase{"DeleteAfterRead",
                  [](PrefStore& s) {
                    s.SetInt("gold", 5);
                    EXPECT_EQ(s.GetInt("gold"), 5);
                    s.DeleteKey("gold");
                  },
                  [](const PrefStore& s) {
                    EXPECT_FALSE(s.HasKey("gold"));
                    // The fallback of -1 tells a missing key from a stored 0 or a leftover 5.
                    EXPECT_EQ(s.GetInt("gold", -1), -1);
                  }},
        CacheCase{"DeleteAllAfterReads",
                  [](PrefStore& s) {
                    s.SetInt("gold", 5);
                    s.SetFloat("pace", 1.5f);
                    s.SetString("name", "x");
                    EXPECT_EQ(s.GetInt("gold"), 5);
                    EXPECT_FLOAT_EQ(s.GetFloat("pace"), 1.5f);
                    EXPECT_EQ(s.GetString("name"), "x");
                    s.DeleteAll();
                    // Set after the wipe, so it must survive: a DeleteAll applied late or out of
                    // order would take this key with it.
                    s.SetInt("after", 1);
                  },
                  [](const PrefStore& s) {
                    EXPECT_FALSE(s.HasKey("gold"));
                    EXPECT_FLOAT_EQ(s.GetFloat("pace", -1.f), -1.f);
                    EXPECT_EQ(s.GetString("name", "none"), "none");
                    EXPECT_EQ(s.GetInt("after"), 1);
                  }},
        CacheCase{"MissingKeyReadThenSet",
                  [](PrefStore& s) {
                    EXPECT_FALSE(s.HasKey("Sound"));
                    // Asks for the key while it is absent, so a remembered "missing" would have to
                    // be replaced by the set below. Storing 0 against a fallback of 1 makes a
                    // stale answer show.
                    EXPECT_EQ(s.GetInt("Sound", 1), 1);
                    s.SetInt("Sound", 0);
                  },
                  [](const PrefStore& s) {
                    EXPECT_TRUE(s.HasKey("Sound"));
                    EXPECT_EQ(s.GetInt("Sound", 1), 0);
                  }},
        CacheCase{"KindChangesAndMismatches",
                  [](PrefStore& s) {
                    s.SetString("k", "text");
                    EXPECT_EQ(s.GetString("k"), "text");
                    s.SetFloat("k", 0.1f);
                  },
                  [](const PrefStore& s) {
                    EXPECT_EQ(s.GetFloat("k"), 0.1f);  // exactly the float that was set
                    // A getter of another kind gives its fallback; the stored float is not
                    // converted, and the earlier "text" must not come back.
                    EXPECT_EQ(s.GetString("k", "fb"), "fb");
                    EXPECT_EQ(s.GetInt("k", 9), 9);
                  }},
        CacheCase{"SetAgainWithTheSameOrANearlySameValue",
                  [](PrefStore& s) {
                    s.SetInt("gold", 5);
                    s.SetInt("gold", 5);
                    s.SetFloat("pace", 0.f);
                    s.SetFloat("pace", -0.f);  // equal as numbers, but not the same value
                    s.SetString("name", "a");
                    s.SetInt("name", 0);  // another kind
                  },
                  [](const PrefStore& s) {
                    EXPECT_EQ(s.GetInt("gold"), 5);
                    // The fallback is positive, so a missing key fails here just as a skipped
                    // second set would.
                    EXPECT_TRUE(std::signbit(s.GetFloat("pace", 1.f)));
                    EXPECT_EQ(s.GetString("name", "fb"), "fb");
                    EXPECT_EQ(s.GetInt("name", 9), 0);
                  }},
        CacheCase{"ManySetsOfManyKeysInAndOutOfGroups",
                  // More changes than the writer's queue keeps before folding them, while
                  // groups open and close and keys are deleted and set again.
                  [](PrefStore& s) {
                    for (int i = 0; i < 12000; ++i) {
                      if (i == 3000 || i == 9000) s.BeginGroup();
                      if (i == 6000 || i == 11000) s.EndGroup();
                      s.SetInt("k" + std::to_string(i % 300), i);
                      // Deletes k7 at i = 7, 1007 and so on up to 11007. The sets at 11107, 11407
                      // and 11707 come later, so k7 ends up present.
                      if (i % 1000 == 7) s.DeleteKey("k7");
                    }
                    s.DeleteKey("k8");
                  },
                  [](const PrefStore& s) {
                    for (int k = 0; k < 300; ++k) {
                      // Key k is last set in the final round of 300, at i = 11700 + k: k299 ends
                      // as 11999. Only k8, deleted after the loop, falls back to -1.
                      const int last = 11700 + k;
                      const int expected = k == 7 ? 11707 : k == 8 ? -1 : last;
                      EXPECT_EQ(s.GetInt("k" + std::to_string(k), -1), expected) << k;
                    }
                  }},
        CacheCase{"TextWithZeroBytesAndEmptyText",
                  [](PrefStore& s) {
                    // The explicit length keeps all three bytes; built from the literal alone, the
                    // string would stop at the zero and hold just "a".
                    s.SetString("bin", std::string("a\0b", 3));
                    s.SetString("empty", "");
                  },
                  [](const PrefStore& s) {
                    EXPECT_EQ(s.GetString("bin"), std::string("a\0b", 3));
                    EXPECT_TRUE(s.HasKey("empty"));
                    // A stored empty text is a value, so the fallback must not replace it.
                    EXPECT_EQ(s.GetString("empty", "fb"), "");
                  }}),
    [](const auto& info) { return std::string(info.param.name); });

// A set that SQLite refuses (another connection took the table away) stays what this process
// reads, as play goes on from memory; the file keeps what it had.
TEST(StoreCache, AFailedWriteIsStillReadFromMemory) {
  sftest::TempDir dir;
  const fs::path file = dir / "prefs.db";
  PrefStore store(file);
  store.SetInt("gold", 1);
  // Puts the table and the first value in the file before the other connection drops the table.
  ASSERT_TRUE(store.Flush());
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "DROP TABLE prefs", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(other);
  // Starts capturing only now, so the count below covers the refused write and what follows it.
  engine::log::Capture logs;
  store.SetInt("gold", 2);
  EXPECT_FALSE(store.Flush());
  EXPECT_EQ(store.GetInt("gold", -1), 2);
  EXPECT_FALSE(store.Saved());
  // One failed write gives one error line, even though a flush, a read and a Saved call follow the
  // set.
  EXPECT_EQ(logs.Count(engine::log::Level::Error), 1u) << ::testing::PrintToString(logs.Texts());
}

// Opening another file answers from that file, not from what the previous store remembered.
TEST(StoreCache, OpeningAnotherFileForgetsThePreviousOne) {
  sftest::TempDir dir;
  {
    // Closed at the end of the block, so 20 is in b.db before Prefs opens it.
    PrefStore b(dir / "b.db");
    b.SetInt("gold", 20);
  }
  engine::Prefs::Open(dir / "a.db");
  engine::Prefs::SetInt("gold", 10);
  // Reads gold once so that 10 is remembered; the next Open comes without a Close, and a leftover
  // entry would answer 10 instead of 20.
  EXPECT_EQ(engine::Prefs::GetInt("gold"), 10);
  engine::Prefs::Open(dir / "b.db");
  EXPECT_EQ(engine::Prefs::GetInt("gold"), 20);
  // Prefs outlives this test, so it lets go of the file before the temporary folder goes out of
  // scope.
  engine::Prefs::Close();
}
