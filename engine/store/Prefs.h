#pragma once
// The device's key-value preference store: ints, floats and text by key, on SQLite.
// Every set is committed before it returns (WAL mode), so a killed process loses nothing
// that was set; the disk is synced fully at Flush (the game calls it at pause and quit).
// The file and its side files are readable by the user only (the store holds the login).
// The open store remembers every value it read or set, so repeated reads do not reach SQLite
// and setting the value a key already holds writes nothing; what another process writes to the
// same file while it is open is seen after reopening.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

class PrefStore {
 public:
  // Opens (creating) the store at `file`. A file that is not a usable store (not a database,
  // damaged, a "prefs" table of another shape) is moved aside to AsideFile() and a fresh store
  // started, with one error naming both paths. A database of another program (tables, but no
  // "prefs") is left untouched and refused; then, as on any other failure to open, the store
  // works in memory and logs an error. Failed reads and writes are logged.
  explicit PrefStore(const std::filesystem::path& file);
  ~PrefStore();
  PrefStore(const PrefStore&) = delete;
  PrefStore& operator=(const PrefStore&) = delete;

  int GetInt(std::string_view key, int fallback = 0) const;
  float GetFloat(std::string_view key, float fallback = 0.f) const;
  std::string GetString(std::string_view key, std::string_view fallback = "") const;
  void SetInt(std::string_view key, int value);
  void SetFloat(std::string_view key, float value);
  void SetString(std::string_view key, std::string_view value);
  bool HasKey(std::string_view key) const;
  void DeleteKey(std::string_view key);
  void DeleteAll();
  // Makes sure everything set so far is on disk, synced (a full WAL checkpoint).
  void Flush();

  const std::filesystem::path& File() const { return file_; }
  // False when the store works in memory only (its file could not be used).
  bool OnDisk() const;
  // Where an unusable file was moved; empty when none was.
  const std::filesystem::path& AsideFile() const { return aside_; }

 private:
  struct Impl;
  std::filesystem::path file_;
  std::filesystem::path aside_;
  std::unique_ptr<Impl> impl_;
};

// The process-wide store the game and SDK use. Opened on first use at DefaultFile()
// unless Open() chose another file first.
class Prefs {
 public:
  // SF_PREFS environment variable, else "$XDG_DATA_HOME/stepfight/prefs.db"
  // (falling back to "~/.local/share/stepfight/prefs.db"). Empty, with the reason in `why`,
  // when neither tells a place: HOME unset (and no XDG_DATA_HOME), or a relative XDG_DATA_HOME.
  static std::filesystem::path DefaultFile(std::string* why = nullptr);
  static void Open(const std::filesystem::path& file);
  static PrefStore& Store();
  // Closes the current store (the next use reopens the default).
  static void Close();
  // Flushes the current store when one is open (pause and quit); opens none.
  static void FlushIfOpen();

  static int GetInt(std::string_view key, int fallback = 0) { return Store().GetInt(key, fallback); }
  static float GetFloat(std::string_view key, float fallback = 0.f) { return Store().GetFloat(key, fallback); }
  static std::string GetString(std::string_view key, std::string_view fallback = "") {
    return Store().GetString(key, fallback);
  }
  static void SetInt(std::string_view key, int value) { Store().SetInt(key, value); }
  static void SetFloat(std::string_view key, float value) { Store().SetFloat(key, value); }
  static void SetString(std::string_view key, std::string_view value) { Store().SetString(key, value); }
  static bool HasKey(std::string_view key) { return Store().HasKey(key); }
  static void DeleteKey(std::string_view key) { Store().DeleteKey(key); }
  static void DeleteAll() { Store().DeleteAll(); }
  static void Save() { Store().Flush(); }
};

}  // namespace engine
