/*
 * Creates a uniquely named folder for each object, deletes it on destruction, and opens the
 * process-wide preference store on a file inside such a folder. The store is closed before its
 * folder goes, as members are destroyed after the destructor body.
 */
#include "tests/support/TempDir.h"

#include <atomic>
#include <fstream>
#include <random>
#include <unistd.h>

#include "engine/store/Prefs.h"

namespace sftest {

TempDir::TempDir() {
  static std::atomic<int> counter{0};
  std::random_device rd;
  path_ = std::filesystem::temp_directory_path() /
          ("sftest-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-" + std::to_string(rd()));
  std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error code overload keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(path_, ec);
}

TempPrefs::TempPrefs() { engine::Prefs::Open(File()); }
TempPrefs::~TempPrefs() { engine::Prefs::Close(); }
void TempPrefs::Reopen() {
  engine::Prefs::Close();
  engine::Prefs::Open(File());
}

void TempDir::Write(const std::string& relative, const std::string& content) const {
  const std::filesystem::path file = path_ / relative;
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << content;
}

}  // namespace sftest
