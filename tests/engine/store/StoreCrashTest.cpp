/*
 * Checks that values written to a PrefStore outlive the sudden death of the process that wrote
 * them. Each case forks a child that writes through its own store and is killed while that store
 * is still open, so its destructor never runs. The parent then opens the same file with a new
 * store and checks what it reads. Writes run only in the child and checks only in the parent, so
 * the file is all that carries the values across.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/store/Prefs.h"
#include "tests/support/TempDir.h"

using engine::PrefStore;

namespace {

// Runs `writes` against the store at `file` in a child process, which then waits to be
// killed with SIGKILL the moment it reports the writes done. Returns true when it died that way.
bool WriteThenKill(const std::filesystem::path& file, const std::function<void(PrefStore&)>& writes) {
  int done[2];
  if (::pipe(done) != 0) return false;
  const pid_t child = ::fork();
  if (child < 0) return false;
  if (child == 0) {
    ::close(done[0]);
    {
      PrefStore store(file);
      writes(store);
      const char ok = 1;
      // Sent only after writes has returned, so the kill cannot land in the middle of them.
      if (::write(done[1], &ok, 1) != 1) ::_exit(2);
      // pause returns after a handled signal; the loop keeps the child and its open store alive
      // until the kill.
      for (;;) ::pause();  // the store is never closed: the kill comes first
    }
  }
  ::close(done[1]);
  // Blocks until the child reports or dies. With the parent's own write end closed, a child that
  // dies early gives end of file, and read returns 0 instead of waiting forever.
  char ok = 0;
  const bool reported = ::read(done[0], &ok, 1) == 1;
  ::close(done[0]);
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  // A child that left through _exit was not signalled, so it does not count.
  return reported && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

struct CrashCase {
  // Used as the test name's suffix, so it must be unique and hold only letters, digits and
  // underscores.
  const char* name;
  std::function<void(PrefStore&)> writes;
  std::function<void(const PrefStore&)> check;
};

class StoreCrashTest : public ::testing::TestWithParam<CrashCase> {};

}  // namespace

TEST_P(StoreCrashTest, ValuesSetBeforeAKillAreThereAfterReopening) {
  const CrashCase& c = GetParam();
  sftest::TempDir dir;
  const auto file = dir / "prefs.db";
  ASSERT_TRUE(WriteThenKill(file, c.writes));
  PrefStore reopened(file);
  c.check(reopened);
}

INSTANTIATE_TEST_SUITE_P(
    Writes, StoreCrashTest,
    ::testing::Values(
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
                    // The string set first must not linger beside the float that replaced it, so
                    // the default comes back.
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
    [](const auto& info) { return std::string(info.param.name); });
