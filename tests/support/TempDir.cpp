#include "tests/support/TempDir.h"

#include <atomic>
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
  std::filesystem::remove_all(path_, ec);
}

TempPrefs::TempPrefs() { engine::Prefs::Open(File()); }
TempPrefs::~TempPrefs() { engine::Prefs::Close(); }
void TempPrefs::Reopen() {
  engine::Prefs::Close();
  engine::Prefs::Open(File());
}

}  // namespace sftest
