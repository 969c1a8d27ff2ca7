// What reaches the file and when: groups are all or nothing, a read-only store is named once and
// still read, another process's flushed values are seen by the next read, the log stays small.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "engine/core/Log.h"
#include "engine/store/Prefs.h"
#include "tests/support/TempDir.h"

using engine::PrefStore;
namespace fs = std::filesystem;

namespace {

// The int at `key` as a plain connection reads the file; none when absent.
std::optional<int> FileInt(const fs::path& file, const std::string& key) {
  sqlite3* db = nullptr;
  std::optional<int> out;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT value FROM prefs WHERE key = ?1", -1, &s, nullptr) == SQLITE_OK) {
      sqlite3_bind_text(s, 1, key.c_str(), -1, SQLITE_TRANSIENT);
      if (sqlite3_step(s) == SQLITE_ROW) out = sqlite3_column_int(s, 0);
    }
    sqlite3_finalize(s);
  }
  sqlite3_close(db);
  return out;
}

// Runs `body` in a child process and returns its exit status (0: its checks passed). With
// `unprivileged`, the child gives up root first, so that file modes bind it.
int InChild(const std::function<int()>& body, bool unprivileged = false) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (unprivileged && ::geteuid() == 0 && (::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0)) {
      ::_exit(100);
    }
    engine::log::SetConsoleEnabled(false);
    ::_exit(body());
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

TEST(StoreGroup, IsWrittenWholeAtItsEndAndNotAtAllWhenTheProcessDiesInside) {
  sftest::TempDir dir;
  const fs::path file = dir / "prefs.db";
  {
    PrefStore store(file);
    store.SetInt("before", 1);
    store.BeginGroup();
    store.SetInt("gold", 5);
    store.BeginGroup();  // groups nest: only the outer end commits
    store.SetInt("MaxLevel", 2);
    store.EndGroup();
    EXPECT_TRUE(store.Flush());
    EXPECT_EQ(FileInt(file, "before"), 1);
    EXPECT_EQ(FileInt(file, "gold"), std::nullopt);
    EXPECT_EQ(store.GetInt("gold"), 5);  // this process reads it at once
    store.EndGroup();
    EXPECT_TRUE(store.Flush());
    EXPECT_EQ(FileInt(file, "gold"), 5);
    EXPECT_EQ(FileInt(file, "MaxLevel"), 2);
  }
  // Killed with a group open: the file has what came before it and nothing of it.
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    PrefStore store(file);
    store.SetInt("before", 2);
    store.BeginGroup();
    store.SetInt("gold", 6);
    store.SetInt("MaxLevel", 3);
    if (!store.Flush()) ::_exit(3);
    const char ok = 1;
    if (::write(ready[1], &ok, 1) != 1) ::_exit(2);
    for (;;) ::pause();
  }
  char ok = 0;
  ASSERT_EQ(::read(ready[0], &ok, 1), 1);
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  ::close(ready[0]);
  ::close(ready[1]);
  PrefStore reopened(file);
  EXPECT_EQ(reopened.GetInt("before"), 2);
  EXPECT_EQ(reopened.GetInt("gold"), 5);
  EXPECT_EQ(reopened.GetInt("MaxLevel"), 2);
}

namespace {

struct ReadOnlyCase {
  const char* name;
  const char* part;  // "" for the store file, else the side file's suffix; "dir" for the folder
};

class StoreReadOnly : public ::testing::TestWithParam<ReadOnlyCase> {};

}  // namespace

// The trap of a store whose file, side file or folder cannot be written: reads work, every write
// would fail. It is named once at open, with the part to fix; the values stay readable, sets
// are read back from memory, and the store says it is not saved.
TEST_P(StoreReadOnly, IsNamedOnceAtOpenAndStillRead) {
  const ReadOnlyCase& c = GetParam();
  sftest::TempDir dir;
  const fs::path file = dir / "prefs.db";
  fs::permissions(dir.Path(), fs::perms::all);
  {
    PrefStore store(file);
    store.SetInt("gold", 5);
  }
  // A plain connection keeps the side files while the other process opens the store.
  sqlite3* holder = nullptr;
  const std::string part = c.part;
  if (part != "dir") {
    ASSERT_EQ(sqlite3_open(file.c_str(), &holder), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(holder, "SELECT count(*) FROM prefs", nullptr, nullptr, nullptr), SQLITE_OK);
    for (const char* suffix : {"", "-wal", "-shm"}) fs::permissions(file.string() + suffix, fs::perms(0666));
  } else {
    fs::permissions(file, fs::perms(0666));
  }
  const fs::path readOnly = part == "dir" ? dir.Path() : fs::path(file.string() + part);
  fs::permissions(readOnly, part == "dir" ? fs::perms(0555) : fs::perms(0444));

  const int status = InChild(
      [&] {
        engine::log::Capture logs;
        PrefStore store(file);
        int failures = 0;
        auto check = [&](bool ok, const std::string& what) {
          if (!ok) std::fprintf(stderr, "%s: %s\n", c.name, what.c_str()), ++failures;
        };
        check(store.GetInt("gold") == 5, "the stored value reads");
        store.SetInt("gold", 6);
        check(store.GetInt("gold") == 6, "a set reads back");
        check(!store.Flush(), "flush says it is not saved");
        check(!store.Saved(), "not saved");
        const auto lines = logs.Lines();
        check(lines.size() == 1, "one line, not " + std::to_string(lines.size()));
        if (!lines.empty()) {
          check(lines[0].text.find(readOnly.string() + " is read-only") != std::string::npos, lines[0].text);
        }
        return failures;
      },
      true);
  EXPECT_EQ(status, 0);
  fs::permissions(readOnly, fs::perms::owner_all);
  sqlite3_close(holder);
  EXPECT_EQ(PrefStore(file).GetInt("gold"), 5);  // nothing half-written either
}

INSTANTIATE_TEST_SUITE_P(Parts, StoreReadOnly,
                         ::testing::Values(ReadOnlyCase{"File", ""}, ReadOnlyCase{"Log", "-wal"},
                                           ReadOnlyCase{"Index", "-shm"}, ReadOnlyCase{"Folder", "dir"}),
                         [](const auto& info) { return std::string(info.param.name); });

namespace {

// The other process: this test program started again to run only the test below, which opens
// the store at $SF_OTHER_STORE, sets "gold" to $SF_OTHER_GOLD and flushes. Its exit status.
int OtherProcessSets(const fs::path& file, int gold) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setenv("SF_OTHER_STORE", file.c_str(), 1);
    ::setenv("SF_OTHER_GOLD", std::to_string(gold).c_str(), 1);
    ::execl("/proc/self/exe", "test_store", "--gtest_filter=StoreTwoProcesses.DISABLED_OtherProcess",
            "--gtest_also_run_disabled_tests", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

TEST(StoreTwoProcesses, DISABLED_OtherProcess) {
  const char* file = std::getenv("SF_OTHER_STORE");
  const char* gold = std::getenv("SF_OTHER_GOLD");
  if (file == nullptr || gold == nullptr) GTEST_SKIP() << "run by AFlushedValueOfTheOtherIsSeenByTheNextRead";
  PrefStore other(file);
  EXPECT_NE(other.GetInt("gold"), 0);
  other.SetInt("gold", std::atoi(gold));
  EXPECT_TRUE(other.Flush());
}

// Two real processes on one file: a value another process set and flushed is what the next read
// answers (inside a frame from the next frame on), and this process's own unsaved sets stay.
TEST(StoreTwoProcesses, AFlushedValueOfTheOtherIsSeenByTheNextRead) {
  sftest::TempDir dir;
  const fs::path file = dir / "prefs.db";
  PrefStore store(file);
  store.SetInt("gold", 1);
  ASSERT_TRUE(store.Flush());
  auto otherSets = [&](int gold) { return OtherProcessSets(file, gold); };

  ASSERT_EQ(otherSets(7), 0);
  EXPECT_EQ(store.GetInt("gold"), 7);  // outside a frame: every read looks

  store.BeginFrame();
  EXPECT_EQ(store.GetInt("gold"), 7);
  ASSERT_EQ(otherSets(9), 0);
  EXPECT_EQ(store.GetInt("gold"), 7);  // looked once this frame already
  store.EndFrame();
  store.BeginFrame();
  EXPECT_EQ(store.GetInt("gold"), 9);
  store.EndFrame();

  // A set of this process not yet written (its group is open) survives the other's write.
  store.BeginGroup();
  store.SetInt("mine", 3);
  ASSERT_EQ(otherSets(11), 0);
  EXPECT_EQ(store.GetInt("gold"), 11);
  EXPECT_EQ(store.GetInt("mine"), 3);
  store.EndGroup();
  EXPECT_TRUE(store.Flush());
  EXPECT_EQ(FileInt(file, "mine"), 3);
  EXPECT_EQ(FileInt(file, "gold"), 11);
}

// The write-ahead log is reused once copied into the file, so it never grows far past that
// mark, and the checkpoint at pause and quit empties it.
TEST(StoreLog, StaysSmallAndIsEmptiedByACheckpoint) {
  sftest::TempDir dir;
  const fs::path file = dir / "prefs.db";
  const fs::path wal = file.string() + "-wal";
  PrefStore store(file);
  std::uintmax_t largest = 0;
  for (int i = 0; i < 400; ++i) {
    store.SetString("PlayerModel", std::string(300, static_cast<char>('a' + i % 26)) + std::to_string(i));
    store.SetInt("Level" + std::to_string(i) + "_maxcomob", i);
    ASSERT_TRUE(store.Flush());
    largest = std::max(largest, fs::file_size(wal));
  }
  EXPECT_LT(largest, 64u * 4096u) << "the log grew to " << largest << " bytes";
  ASSERT_TRUE(store.Checkpoint());
  EXPECT_EQ(fs::file_size(wal), 0u);
  EXPECT_EQ(FileInt(file, "Level399_maxcomob"), 399);
}
