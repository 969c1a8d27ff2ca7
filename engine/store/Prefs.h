#pragma once
// The device's key-value preference store: ints, floats and text by key, on SQLite (WAL mode).
//
// Reads answer from memory: the whole store is loaded at open and every set changes memory at
// once, so a read never waits on the disk and always sees this process's own writes. Sets are
// handed to the store's writer thread (one per open store), which commits whatever has gathered
// as one transaction (group commit) and syncs it: a set is durable within about kCommitDelay,
// and at once after Flush (pause and quit checkpoint as well, which keeps the write-ahead log
// small). Sets between BeginGroup and the matching EndGroup (a settlement's gold, level and
// tools) are committed in one transaction: all of them or none.
//
// A write that fails (full disk, read-only file, I/O error) is said once, with the file and the
// cause; the store then keeps working from memory, keeps the unsaved values to try again, and
// Saved() answers false until they are all on disk. A store whose file or side files (-wal,
// -shm) are read-only is named at open and read, but never written.
//
// Another process may use the same file: what it commits is seen by this store's next read.
// The store checks SQLite's data version before every read outside a frame, and at most once a
// frame inside one (BeginFrame/EndFrame); the check never waits for this store's writer.
// The file and its side files are readable by the user only (the store holds the login).
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

class PrefStore {
 public:
  // Longest time a set waits in memory before the writer commits it (the group-commit window).
  static constexpr std::chrono::milliseconds kCommitDelay{50};

  // Opens (creating) the store at `file`; ":memory:" is a store that is never written to disk
  // (and counts as saved). A file that is not a usable store (not a database, damaged, a
  // "prefs" table of another shape) is moved aside to AsideFile() and a fresh store started,
  // with one error naming both paths. A database of another program (tables, but no "prefs")
  // is left untouched and refused; then, as on any other failure to open, the store works in
  // memory and logs an error (and Saved() turns false at the first set).
  explicit PrefStore(const std::filesystem::path& file);
  // Commits everything still in memory (open groups included) and checkpoints the log.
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

  // Waits until everything set so far (outside an open group) is committed and synced.
  // Returns Saved(): false when a write failed and the values are still only in memory.
  bool Flush();
  // Flush, then copies the log into the file and empties it (pause and quit).
  bool Checkpoint();
  // Asks the writer to commit and sync now, without waiting for it.
  void RequestFlush();
  // True while nothing set through this store is known to be lost: every failed write has been
  // made good since. Stays true for a ":memory:" store.
  bool Saved() const;

  // Sets between these two are committed together (groups nest; the outermost end commits).
  void BeginGroup();
  void EndGroup();

  // Frame bracket of the game loop: inside a frame, the check for other processes' writes runs
  // at most once.
  void BeginFrame();
  void EndFrame();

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
  // Checkpoints the current store when one is open (pause and quit); opens none. Returns
  // whether everything is saved (true when no store is open).
  static bool FlushIfOpen();
  // Saved() of the current store; true when none is open.
  static bool SavedIfOpen();
  // Frame bracket for the current store, when one is open.
  static void BeginFrame();
  static void EndFrame();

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
  // The phone's "save to disk": asks for a commit and sync now, without making the frame wait.
  static void Save() { Store().RequestFlush(); }
  // Blocking: everything set so far is on disk; false when it could not be saved.
  static bool Flush() { return Store().Flush(); }
  static bool Saved() { return Store().Saved(); }

  // Keeps the sets made during its life in one transaction of the current store (a settlement:
  // gold, level and tools all saved, or none).
  class Group {
   public:
    Group() { Store().BeginGroup(); }
    ~Group() { Prefs::EndGroupIfOpen(); }
    Group(const Group&) = delete;
    Group& operator=(const Group&) = delete;
  };

 private:
  static void EndGroupIfOpen();
};

}  // namespace engine
