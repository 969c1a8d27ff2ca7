// A process killed after its sets: what it flushed is there at once, and what it only set is
// there once the writer's bounded delay has passed (the test waits until another connection
// sees the last set, then kills).
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "engine/store/Prefs.h"
#include "tests/support/TempDir.h"

using engine::PrefStore;

namespace {

constexpr const char* kLastKey = "zz_last";

// True once a plain connection to `file` reads the last set of the child, within 10 s.
bool CommittedSoon(const std::filesystem::path& file) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    sqlite3* db = nullptr;
    bool seen = false;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
      sqlite3_stmt* s = nullptr;
      const std::string sql = std::string("SELECT 1 FROM prefs WHERE key = '") + kLastKey + "'";
      if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) == SQLITE_OK) seen = sqlite3_step(s) == SQLITE_ROW;
      sqlite3_finalize(s);
    }
    sqlite3_close(db);
    if (seen) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

// Runs `writes` against the store at `file` in a child process, then (flushed or not) a last set,
// after which the child waits to be killed with SIGKILL: at once when it flushed, else once its
// last set is in the file. Returns true when it died that way.
bool WriteThenKill(const std::filesystem::path& file, const std::function<void(PrefStore&)>& writes, bool flush) {
  int done[2];
  if (::pipe(done) != 0) return false;
  const pid_t child = ::fork();
  if (child < 0) return false;
  if (child == 0) {
    ::close(done[0]);
    {
      PrefStore store(file);
      writes(store);
      store.SetInt(kLastKey, 1);
      if (flush && !store.Flush()) ::_exit(3);
      const char ok = 1;
      if (::write(done[1], &ok, 1) != 1) ::_exit(2);
      for (;;) ::pause();  // the store is never closed: the kill comes first
    }
  }
  ::close(done[1]);
  char ok = 0;
  const bool reported = ::read(done[0], &ok, 1) == 1 && (flush || CommittedSoon(file));
  ::close(done[0]);
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  return reported && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

struct CrashCase {
  // Used as the test name's suffix, so it must be unique and hold only letters, digits and
  // underscores.
  const char* name;
  std::function<void(PrefStore&)> writes;
  std::function<void(const PrefStore&)> check;
};

class StoreCrashTest : public ::testing::TestWithParam<std::tuple<CrashCase, bool>> {};

}  // namespace

TEST_P(StoreCrashTest, ValuesSetBeforeAKillAreThereAfterReopening) {
  const auto& [c, flush] = GetParam();
  sftest::TempDir dir;
  const auto file = dir / "prefs.db";
  ASSERT_TRUE(WriteThenKill(file, c.writes, flush));
  PrefStore reopened(file);
  c.check(reopened);
}

INSTANTIATE_TEST_SUITE_P(
    Writes, StoreCrashTest,
    ::testing::Combine(::testing::Values(
        CrashCase{"EachKind",
                  [](PrefStore& s) {
                    s.SetInt("maxLevel", 7);
                    s.SetFloat("pace", 1.25f);
                    s.SetString("PlayerModel", R"({"gold":120})");
                  },
                  [](const PrefStore& s) {
                    EXPECT_EQ(s.GetInt("maxLevel"), 7);
                    EXPECT_FLOAT_EQ(s.GetFloat("pace"), 1.25f);
                    EXPECT_EQ(s.GetString("PlayerModel"), R"({"gold":120})");
                  }},
        CrashCase{"LastOverwriteWins",
                  [](PrefStore& s) {
                    for (int i = 0; i <= 200; ++i) s.SetInt("gold", i);
                    s.SetString("kind", "int");
                    s.SetFloat("kind", 2.5f);  // a key may change kind
                  },
                  [](const PrefStore& s) {
                    EXPECT_EQ(s.GetInt("gold"), 200);
                    EXPECT_FLOAT_EQ(s.GetFloat("kind"), 2.5f);
                    EXPECT_EQ(s.GetString("kind", "none"), "none");
                  }},
        CrashCase{"DeletesStayDeleted",
                  [](PrefStore& s) {
                    s.SetInt("keep", 1);
                    s.SetInt("gone", 1);
                    s.DeleteKey("gone");
                  },
                  [](const PrefStore& s) {
                    EXPECT_TRUE(s.HasKey("keep"));
                    EXPECT_FALSE(s.HasKey("gone"));
                  }}),
                       ::testing::Bool()),
    [](const auto& info) {
      return std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) ? "Flushed" : "LeftToTheWriter");
    });
