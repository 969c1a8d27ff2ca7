#pragma once
// Test fixtures shared by every suite: a temporary folder and a temporary preference store.
#include <filesystem>
#include <string>

namespace sftest {

// A fresh folder under the system temp dir, removed with the object.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& Path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
  // Writes `content` to `relative` below the folder, making the folders on the way.
  void Write(const std::string& relative, const std::string& content) const;

 private:
  std::filesystem::path path_;
};

// Points the process-wide preference store at a new file for the object's life.
class TempPrefs {
 public:
  TempPrefs();
  ~TempPrefs();
  std::filesystem::path File() const { return dir_ / "prefs.db"; }
  // Closes and reopens the same file, as a restart of the game would.
  void Reopen();

 private:
  TempDir dir_;
};

}  // namespace sftest
