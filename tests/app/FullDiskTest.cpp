// The real program on a disk that fills up while it plays: the store's failure is one line, the
// game plays on, the run lines say "saved": false, the program ends with 3, and the store left
// behind holds a whole state of the game (the last one a run line reported saved), never half of
// a settlement.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/store/Prefs.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

// Named: the folder's test files are compiled as one unit, and others have helpers of these names.
namespace fulldisk {

std::string ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

bool WriteFile(const char* path, const std::string& text) {
  const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ::close(fd);
  return ok;
}

// In a child process: makes `dir` a tmpfs of `size` in a mount namespace of its own (as root, or
// in a user namespace where that is allowed). False where neither is possible.
bool MountSmallDisk(const fs::path& dir, const std::string& size) {
  if (::unshare(CLONE_NEWNS) != 0) {
    const uid_t uid = ::getuid();
    const gid_t gid = ::getgid();
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
    WriteFile("/proc/self/setgroups", "deny");
    if (!WriteFile("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1\n") ||
        !WriteFile("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1\n")) {
      return false;
    }
  }
  if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
  return ::mount("tmpfs", dir.c_str(), "tmpfs", 0, ("size=" + size + ",mode=0700").c_str()) == 0;
}

struct DiskRun {
  int code = -1;
  std::string how;  // "tmpfs" or "file size limit"
  std::string out, err;
};

// Plays `runs` headless runs with the store in `dir`/disk, a small disk; afterwards the store's
// files are copied to `dir`/after, as a restart would find them.
DiskRun PlayOnSmallDisk(const sftest::TempDir& dir, int runs) {
  const fs::path disk = dir / "disk", after = dir / "after";
  fs::create_directories(disk);
  fs::create_directories(after);
  const std::string outFile = (dir / "out.txt").string(), errFile = (dir / "err.txt").string();
  const std::string howFile = (dir / "how.txt").string();
  const pid_t holder = ::fork();
  if (holder == 0) {
    // This process holds the small disk; the program runs below it.
    const bool mounted = MountSmallDisk(disk, "64k");
    {
      std::ofstream(howFile) << (mounted ? "tmpfs" : "file size limit");
    }
    const pid_t game = ::fork();
    if (game == 0) {
      if (!mounted) {
        // No mount allowed: every file the program writes may not grow past this size.
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{48 * 1024, 48 * 1024};
        ::setrlimit(RLIMIT_FSIZE, &limit);
      }
      const int out = ::open(outFile.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0600);
      const int err = ::open(errFile.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0600);
      ::dup2(out, 1);
      ::dup2(err, 2);
      const std::string prefs = (disk / "prefs.db").string(), count = std::to_string(runs);
      std::vector<char*> argv{const_cast<char*>(SF_STEPFIGHT_EXE), const_cast<char*>("--headless"),
                              const_cast<char*>("--runs"), const_cast<char*>(count.c_str()),
                              const_cast<char*>("--prefs"), const_cast<char*>(prefs.c_str()), nullptr};
      ::execv(SF_STEPFIGHT_EXE, argv.data());
      ::_exit(127);
    }
    int status = 0;
    ::waitpid(game, &status, 0);
    std::error_code ec;
    for (const char* suffix : {"", "-wal"}) {
      fs::copy_file(disk / (std::string("prefs.db") + suffix), after / (std::string("prefs.db") + suffix), ec);
    }
    ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
  }
  int status = 0;
  ::waitpid(holder, &status, 0);
  DiskRun run;
  run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.how = ReadAll(howFile);
  run.out = ReadAll(outFile);
  run.err = ReadAll(errFile);
  return run;
}

}  // namespace fulldisk

TEST(FullDisk, SaysItOnceMarksTheRunsUnsavedExitsThreeAndLeavesAWholeState) {
  using namespace fulldisk;
  sftest::TempDir dir;
  const DiskRun run = PlayOnSmallDisk(dir, 4);
  SCOPED_TRACE("small disk by " + run.how);
  ASSERT_EQ(run.code, 3) << run.out << run.err;

  // One line says the store cannot save, naming the file.
  std::vector<std::string> storeLines;
  for (const std::string& line : Lines(run.err)) {
    if (line.find("Preference store") != std::string::npos) storeLines.push_back(line);
  }
  ASSERT_EQ(storeLines.size(), 1u) << run.err;
  EXPECT_EQ(storeLines[0].rfind("[error] Preference store: cannot save to " + (dir / "disk" / "prefs.db").string(), 0),
            0u)
      << storeLines[0];

  // Every run was played; the last ones say their progress is not saved.
  std::vector<nlohmann::json> runLines;
  for (const std::string& line : Lines(run.out)) {
    const nlohmann::json j = nlohmann::json::parse(line);
    if (j["event"] == "run") runLines.push_back(j);
  }
  ASSERT_EQ(runLines.size(), 4u) << run.out;
  EXPECT_FALSE(runLines.back()["saved"].get<bool>()) << run.out;
  // Once unsaved, a run line never claims the opposite (the disk stays full).
  bool unsaved = false;
  int savedLevel = 1;
  std::int64_t savedGold = 0;
  for (const nlohmann::json& j : runLines) {
    if (!j["saved"].get<bool>()) unsaved = true;
    EXPECT_EQ(j["saved"].get<bool>(), !unsaved) << j.dump();
    if (!unsaved) {
      savedLevel = j["levelAfter"];
      savedGold = j["goldAfter"];
    }
  }

  // After a restart the store holds the last state a run line reported saved: level and gold of
  // the same settlement, nothing of the unsaved ones.
  engine::PrefStore restarted(dir / "after" / "prefs.db");
  EXPECT_EQ(restarted.GetInt("MaxLevel", 1), savedLevel);
  EXPECT_EQ(restarted.GetString("Gold", "0"), std::to_string(savedGold));
}
