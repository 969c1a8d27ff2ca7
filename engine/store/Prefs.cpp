#include "engine/store/Prefs.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "engine/core/EngineState.h"
#include "engine/core/Log.h"

namespace engine {
namespace {

enum Kind { kInt = 0, kFloat = 1, kText = 2 };

constexpr int kBusyTimeoutMs = 2000;
// The log is copied into the file by SQLite once it holds this many pages; it is then reused
// from its start, so that later commits overwrite it in place instead of growing it.
constexpr int kWalCheckpointPages = 32;
// After a failed commit, the writer tries again after this long (or at the next flush).
constexpr auto kRetryDelay = std::chrono::seconds(1);
// Changes waiting for the writer before they are folded to one a key.
constexpr std::size_t kCompactAt = 4096;
constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value)";

// One prepared statement, reset after each use.
class Stmt {
 public:
  Stmt(sqlite3* db, const char* sql) : rc_(sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr)) {}
  ~Stmt() { sqlite3_finalize(stmt_); }
  Stmt(const Stmt&) = delete;
  Stmt& operator=(const Stmt&) = delete;
  sqlite3_stmt* Get() const { return stmt_; }
  bool Ok() const { return rc_ == SQLITE_OK && stmt_; }

 private:
  sqlite3_stmt* stmt_ = nullptr;
  int rc_;
};

struct Reset {
  sqlite3_stmt* s;
  ~Reset() {
    if (s) {
      sqlite3_reset(s);
      sqlite3_clear_bindings(s);
    }
  }
};

// How opening a file went.
enum class Verdict { Usable, Unusable, Foreign, CannotOpen };

struct Outcome {
  Verdict verdict = Verdict::Usable;
  std::string reason;
  bool transient = false;  // another connection held a lock: worth trying again
};

// Runs `sql` and returns its first column of the first row, or nullopt with `err` set.
std::optional<std::string> QueryText(sqlite3* db, const char* sql, std::string& err) {
  Stmt s(db, sql);
  if (!s.Ok()) {
    err = sqlite3_errmsg(db);
    return std::nullopt;
  }
  const int rc = sqlite3_step(s.Get());
  if (rc == SQLITE_DONE) return std::string();
  if (rc != SQLITE_ROW) {
    err = sqlite3_errmsg(db);
    return std::nullopt;
  }
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s.Get(), 0));
  return std::string(text ? text : "");
}

// The next free "<file>.unusable", "<file>.unusable.1", ...
std::filesystem::path FreeAsideName(const std::filesystem::path& file) {
  std::error_code ec;
  std::filesystem::path aside = file.string() + ".unusable";
  for (int i = 1; std::filesystem::exists(aside, ec) || std::filesystem::exists(aside.string() + "-wal", ec); ++i) {
    aside = file.string() + ".unusable." + std::to_string(i);
  }
  return aside;
}

}  // namespace

// What the store holds at a key: a kind and its value.
struct Cached {
  int kind = -1;
  int i = 0;
  double f = 0;
  std::string text;
  // In the live values: where this key's change waits for the writer (a count of changes ever
  // queued), so that the next set of the key replaces that change instead of adding one.
  std::uint64_t queuedAt = UINT64_MAX;

  static Cached Of(int kind) {
    Cached c;
    c.kind = kind;
    return c;
  }
  // The same value of the same kind; reals compare by their bits (0 and -0 differ).
  bool Same(const Cached& o) const {
    return kind == o.kind && i == o.i && std::memcmp(&f, &o.f, sizeof f) == 0 && text == o.text;
  }
};

namespace {

using Values = std::map<std::string, Cached, std::less<>>;

// One change waiting for the writer.
struct Op {
  enum Type : std::uint8_t { Set, Delete, DeleteAll } type;
  std::string key;
  Cached value;
};

void Apply(Values& values, const Op& op) {
  switch (op.type) {
    case Op::Set: values.insert_or_assign(op.key, op.value); break;
    case Op::Delete: values.erase(op.key); break;
    case Op::DeleteAll: values.clear(); break;
  }
}

// The part of a store that cannot be written: the file, a side file, or the folder where the
// side files would be made; none when everything is writable.
std::optional<std::filesystem::path> ReadOnlyPart(const std::filesystem::path& file) {
  std::error_code ec;
  if (::access(file.c_str(), W_OK) != 0 && errno != ENOENT) return file;
  bool sideMissing = false;
  for (const char* suffix : {"-wal", "-shm"}) {
    const std::filesystem::path side = file.string() + suffix;
    if (!std::filesystem::exists(side, ec)) {
      sideMissing = true;
    } else if (::access(side.c_str(), W_OK) != 0) {
      return side;
    }
  }
  const std::filesystem::path dir = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
  if (sideMissing && ::access(dir.c_str(), W_OK) != 0) return dir;
  return std::nullopt;
}

}  // namespace

// The store's lock: held for a few instructions at a time (a set, a read, the writer taking its
// batch), so a waiter spins briefly instead of sleeping; cheaper than a mutex on every set.
class SpinLock {
 public:
  void lock() {
    while (locked_.exchange(true, std::memory_order_acquire)) {
      while (locked_.load(std::memory_order_relaxed)) std::this_thread::yield();
    }
  }
  bool try_lock() { return !locked_.exchange(true, std::memory_order_acquire); }
  void unlock() { locked_.store(false, std::memory_order_release); }

 private:
  std::atomic<bool> locked_{false};
};

struct PrefStore::Impl {
  std::filesystem::path file;

  // The connection. After opening it is used by the writer thread and by the check for other
  // processes' writes, one at a time under dbMutex (taken before `mutex` when both are held).
  sqlite3* db = nullptr;
  bool onDisk = false;          // the file is open and read
  bool writable = false;        // ... and written: the writer thread runs
  bool memoryByChoice = false;  // ":memory:": nothing is meant to reach a disk
  std::mutex dbMutex;
  std::unique_ptr<Stmt> put, del, delAll, all, version;
  std::int64_t dataVersion = -1;

  // Memory and the hand-over to the writer.
  mutable SpinLock mutex;
  Values values;
  std::vector<Op> pending;       // changes not yet on disk, oldest first
  std::size_t committable = 0;   // how many of the first `pending` lie outside an open group
  std::size_t compactAt = kCompactAt;
  std::uint64_t taken = 0;       // changes the writer took off the front of `pending`, ever
  int groupDepth = 0;
  bool lost = false;             // something set is not on disk and no commit has made it good
  bool writeFailed = false;      // the last commit failed
  bool told = false;             // a failure was said (it is said once)
  bool flushWanted = false, checkpointWanted = false, stop = false, writerIdle = false;
  std::uint64_t started = 0, finished = 0;  // commits begun and ended by the writer
  std::condition_variable_any wake;  // the writer waits on it
  std::condition_variable_any done;  // Flush waits on it
  std::thread writer;
  std::atomic<bool> inFrame{false}, checkedThisFrame{false};

  Impl(const std::filesystem::path& path, std::filesystem::path& aside) : file(path) {
    if (file == ":memory:") {
      memoryByChoice = true;
      return;
    }
    std::error_code ec;
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    CreateUserOnly(file);
    const std::optional<std::filesystem::path> readOnly = ReadOnlyPart(file);
    Outcome out = TryOpenWaiting(file, readOnly.has_value());
    if (out.verdict == Verdict::Unusable && !readOnly) {
      Close();
      aside = FreeAsideName(file);
      std::filesystem::rename(file, aside, ec);
      if (ec) {
        log::Error("Preference store: " + file.string() + " is not a usable store (" + out.reason +
                   ") and cannot be moved to " + aside.string() + ": " + ec.message() +
                   "; values are kept in memory only");
        aside.clear();
        told = true;
        return;
      }
      // The side files belong to the moved file: its log goes with it, the index is rebuilt.
      std::error_code sideEc;
      std::filesystem::rename(file.string() + "-wal", aside.string() + "-wal", sideEc);
      std::filesystem::remove(file.string() + "-shm", sideEc);
      log::Error("Preference store: " + file.string() + " is not a usable store (" + out.reason + "); moved it to " +
                 aside.string() + " and started a fresh store");
      CreateUserOnly(file);
      out = TryOpenWaiting(file, false);
    }
    std::string err;
    if (out.verdict == Verdict::Usable && !LoadAll(values, err)) out = {Verdict::CannotOpen, err};
    if (out.verdict == Verdict::Usable) {
      onDisk = true;
      dataVersion = DataVersion().value_or(-1);
      if (readOnly || sqlite3_db_readonly(db, "main") == 1) {
        // The read-only trap: the values read, but every write would fail.
        log::Error("Preference store: " + (readOnly ? *readOnly : file).string() +
                   " is read-only, so nothing can be saved to " + file.string() +
                   " (make it writable; its -wal and -shm files may be removed while no game runs)");
        told = true;
        return;
      }
      writable = true;
      writer = std::thread([this] { WriterLoop(); });
      return;
    }
    Close();
    told = true;
    if (out.verdict == Verdict::Foreign) {
      log::Error("Preference store: " + file.string() + " is a database of another program (" + out.reason +
                 "); left it untouched, values are kept in memory only");
    } else {
      const std::string why = readOnly ? " (" + readOnly->string() + " is read-only)" : "";
      log::Error("Preference store: cannot open " + file.string() + why + ": " + out.reason +
                 "; values are kept in memory only");
    }
  }

  ~Impl() {
    if (writer.joinable()) {
      {
        std::lock_guard lock(mutex);
        stop = true;
      }
      wake.notify_one();
      writer.join();
    }
    Close();
  }

  void Close() {
    put.reset();
    del.reset();
    delAll.reset();
    all.reset();
    version.reset();
    if (db) sqlite3_close(db);
    db = nullptr;
  }

  // A new store file starts readable by the user only; SQLite gives its side files the same mode.
  static void CreateUserOnly(const std::filesystem::path& file) {
    const int fd = ::open(file.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0) ::close(fd);
  }

  // Opens `path` for reading and writing, or with `readOnly` for reading only (nothing about the
  // file is changed then).
  Outcome TryOpen(const std::filesystem::path& path, bool readOnly) {
    int flags = readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    std::string name = path.string();
    std::error_code ec;
    if (readOnly && !std::filesystem::exists(path.string() + "-shm", ec)) {
      // No index file and none can be made: read the file as it stands, without one.
      std::string uri = "file:";
      for (const char ch : name) {
        if (ch == '%' || ch == '?' || ch == '#') {
          char hex[4];
          std::snprintf(hex, sizeof hex, "%%%02X", static_cast<unsigned char>(ch));
          uri += hex;
        } else {
          uri += ch;
        }
      }
      name = uri + "?immutable=1";
      flags |= SQLITE_OPEN_URI;
    }
    if (sqlite3_open_v2(name.c_str(), &db, flags, nullptr) != SQLITE_OK) {
      return {Verdict::CannotOpen, db ? sqlite3_errmsg(db) : "out of memory"};
    }
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    std::string err;
    // Reading the schema is the first access: a file that is no database fails here.
    auto check = QueryText(db, "PRAGMA quick_check", err);
    if (!check) return Failed(err);
    if (*check != "ok") return {Verdict::Unusable, "damaged: " + *check};

    // Whose file it is, before anything is written to it: its tables, read in one statement so
    // that a store another process is creating at this moment reads whole.
    bool hasPrefs = false;
    std::string otherTable;
    {
      Stmt tables(db, "SELECT name FROM sqlite_schema WHERE type = 'table'");
      if (!tables.Ok()) return Failed(sqlite3_errmsg(db));
      int rc;
      while ((rc = sqlite3_step(tables.Get())) == SQLITE_ROW) {
        const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(tables.Get(), 0));
        const std::string table = name ? name : "";
        if (table == "prefs") hasPrefs = true;
        else if (otherTable.empty()) otherTable = table;
      }
      if (rc != SQLITE_DONE) return Failed(sqlite3_errmsg(db));
    }
    if (!hasPrefs && !otherTable.empty()) {
      return {Verdict::Foreign, "no prefs table, but a table \"" + otherTable + "\""};
    }
    if (hasPrefs) {
      const std::optional<std::string> shape = Shape();
      if (!shape) return Failed(sqlite3_errmsg(db));
      if (*shape != "key:1,kind:0,value:0") return {Verdict::Unusable, "its prefs table has the columns " + *shape};
    }
    if (readOnly) {
      if (!hasPrefs) return {Verdict::CannotOpen, "it has no prefs table and cannot be written"};
      return Prepare() ? Outcome{} : Failed(sqlite3_errmsg(db));
    }
    if (SwitchToWal(err) != SQLITE_OK) return Failed(err);
    // Every commit (made by the writer thread) syncs the log: what is committed is durable.
    if (!Exec("PRAGMA synchronous=FULL", &err)) return Failed(err);
    const std::string walPages = "PRAGMA wal_autocheckpoint=" + std::to_string(kWalCheckpointPages);
    if (!Exec(walPages.c_str(), &err)) return Failed(err);
    if (!hasPrefs && !Exec(kCreateTable, &err)) return Failed(err);
    if (!Prepare()) {
      Outcome out = Failed(std::string("cannot prepare its statements: ") + sqlite3_errmsg(db));
      if (!out.transient) out.verdict = Verdict::Unusable;
      return out;
    }
    return {};
  }

  // A failure on a file that opened: damage means unusable, anything else (locks, I/O) is not
  // the file's fault; a lock held by another connection passes.
  Outcome Failed(std::string reason) const {
    const int code = sqlite3_errcode(db) & 0xff;
    Outcome out{code == SQLITE_NOTADB || code == SQLITE_CORRUPT ? Verdict::Unusable : Verdict::CannotOpen,
                std::move(reason)};
    out.transient = code == SQLITE_BUSY || code == SQLITE_LOCKED;
    return out;
  }

  // TryOpen, again while another connection (a process opening the same new file) holds a lock.
  Outcome TryOpenWaiting(const std::filesystem::path& path, bool readOnly) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyTimeoutMs);
    for (;;) {
      Outcome out = TryOpen(path, readOnly);
      if (!out.transient || std::chrono::steady_clock::now() >= deadline) return out;
      Close();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

  // Switching to WAL takes an exclusive lock that the busy handler does not wait for when another
  // process opens the same new file at the same moment; retry within the busy timeout.
  int SwitchToWal(std::string& err) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyTimeoutMs);
    for (;;) {
      auto mode = QueryText(db, "PRAGMA journal_mode=WAL", err);
      if (mode && *mode == "wal") return SQLITE_OK;
      const int code = sqlite3_errcode(db) & 0xff;
      const bool busy = !mode ? (code == SQLITE_BUSY || code == SQLITE_LOCKED) : true;
      if (!busy || std::chrono::steady_clock::now() >= deadline) {
        if (mode) err = "journal mode stays " + *mode;
        return mode ? SQLITE_BUSY : code;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

  // "name:pk,..." of the prefs table's columns; none when it cannot be read.
  std::optional<std::string> Shape() {
    Stmt s(db, "PRAGMA table_info(prefs)");
    if (!s.Ok()) return std::nullopt;
    std::string shape;
    int rc;
    while ((rc = sqlite3_step(s.Get())) == SQLITE_ROW) {
      const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(s.Get(), 1));
      if (!shape.empty()) shape += ',';
      shape += std::string(name ? name : "") + ":" + std::to_string(sqlite3_column_int(s.Get(), 5));
    }
    if (rc != SQLITE_DONE) return std::nullopt;
    return shape;
  }

  bool Prepare() {
    put = std::make_unique<Stmt>(db, "INSERT INTO prefs(key, kind, value) VALUES(?1, ?2, ?3) "
                                     "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value");
    del = std::make_unique<Stmt>(db, "DELETE FROM prefs WHERE key = ?1");
    delAll = std::make_unique<Stmt>(db, "DELETE FROM prefs");
    all = std::make_unique<Stmt>(db, "SELECT key, kind, value FROM prefs");
    version = std::make_unique<Stmt>(db, "PRAGMA data_version");
    return put->Ok() && del->Ok() && delAll->Ok() && all->Ok() && version->Ok();
  }

  bool Exec(const char* sql, std::string* errOut = nullptr) {
    char* err = nullptr;
    const bool ok = sqlite3_exec(db, sql, nullptr, nullptr, &err) == SQLITE_OK;
    if (!ok && errOut) *errOut = err ? err : "error";
    sqlite3_free(err);
    return ok;
  }

  // SQLite's message for the last failure, with the system's when there is one.
  std::string LastError() const {
    std::string text = sqlite3_errmsg(db);
    if (const int sys = sqlite3_system_errno(db); sys != 0) text += std::string(" (") + std::strerror(sys) + ")";
    if ((sqlite3_extended_errcode(db) & 0xff) == SQLITE_READONLY) {
      text += "; " + file.string() + " and its -wal and -shm files must be writable";
    }
    return text;
  }

  // Every row of the file; false (with `err`) when it cannot be read.
  bool LoadAll(Values& out, std::string& err) {
    sqlite3_stmt* s = all->Get();
    Reset r{s};
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
      const auto* keyText = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
      Cached v = Cached::Of(sqlite3_column_int(s, 1));
      if (v.kind == kInt) {
        v.i = sqlite3_column_int(s, 2);
      } else if (v.kind == kFloat) {
        v.f = sqlite3_column_double(s, 2);
      } else if (v.kind == kText) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, 2));
        v.text.assign(text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(s, 2)));
      }
      out.insert_or_assign(std::string(keyText ? keyText : "", static_cast<std::size_t>(sqlite3_column_bytes(s, 0))),
                           std::move(v));
    }
    if (rc != SQLITE_DONE) {
      err = LastError();
      return false;
    }
    return true;
  }

  // SQLite's count of commits by other connections to the file.
  std::optional<std::int64_t> DataVersion() {
    sqlite3_stmt* s = version->Get();
    Reset r{s};
    if (sqlite3_step(s) != SQLITE_ROW) return std::nullopt;
    return sqlite3_column_int64(s, 0);
  }

  // Says the first failure; later ones would only repeat it. Called with `mutex` held.
  void Tell(const std::string& what) {
    if (told) return;
    told = true;
    log::Error("Preference store: " + what + "; play goes on from memory, but progress is not saved");
  }

  // ---- game thread -------------------------------------------------------------------------

  // Sees what other processes committed since the last look: reloads the file and lays this
  // process's unsaved changes over it. Never waits for the writer: when it is busy, the next
  // read looks again.
  void CheckOthers() {
    if (!onDisk) return;
    const bool framed = inFrame.load(std::memory_order_relaxed);
    if (framed && checkedThisFrame.load(std::memory_order_relaxed)) return;
    std::unique_lock dbLock(dbMutex, std::try_to_lock);
    if (!dbLock) return;
    if (framed) checkedThisFrame.store(true, std::memory_order_relaxed);
    const std::optional<std::int64_t> now = DataVersion();
    if (!now || *now == dataVersion) return;
    dataVersion = *now;
    Values fresh;
    std::string err;
    const bool read = LoadAll(fresh, err);
    std::lock_guard lock(mutex);
    if (!read) {
      Tell("cannot read " + file.string() + ": " + err);
      return;
    }
    for (const Op& op : pending) Apply(fresh, op);
    values = std::move(fresh);
    Relink();
  }

  std::optional<Cached> Read(std::string_view key) {
    CheckOthers();
    std::lock_guard lock(mutex);
    if (auto it = values.find(key); it != values.end()) return it->second;
    return std::nullopt;
  }

  // Hands a change to the writer. Called with `mutex` held. Returns where it waits.
  std::uint64_t Queue(Op op) {
    if (!writable) {
      if (!memoryByChoice) lost = true;
      return UINT64_MAX;
    }
    pending.push_back(std::move(op));
    Queued();
    if (pending.size() >= compactAt) Compact();
    return taken + pending.size() - 1;
  }

  // After a change joined `pending` or a group ended: the writer hears of what it may take.
  void Queued() {
    if (groupDepth > 0) return;
    committable = pending.size();
    if (writerIdle && committable > 0) {
      writerIdle = false;
      wake.notify_one();
    }
  }

  // The change waiting at `at` when it is this key's and lies in the part of `pending` a new
  // change would join (inside the open group, or anywhere when none is open); else none.
  Op* Waiting(std::uint64_t at, std::string_view key) {
    if (at == UINT64_MAX || at < taken) return nullptr;
    const std::size_t i = static_cast<std::size_t>(at - taken);
    if (i >= pending.size() || (groupDepth > 0 && i < committable)) return nullptr;
    Op& op = pending[i];
    return op.type == Op::Set && op.key == key ? &op : nullptr;
  }

  // Points every live value at its waiting change (after `pending` was rebuilt).
  void Relink() {
    for (auto& [key, value] : values) value.queuedAt = UINT64_MAX;
    for (std::size_t i = 0; i < pending.size(); ++i) {
      if (pending[i].type != Op::Set) continue;
      if (auto it = values.find(pending[i].key); it != values.end()) it->second.queuedAt = taken + i;
    }
  }

  // Keeps only the last change of each key on each side of a group's start (a delete of all
  // ends what came before it), so that a writer that cannot keep up holds one change a key.
  void Compact() {
    auto compactRange = [](std::vector<Op>& ops, std::size_t from, std::size_t to) {
      std::vector<Op> kept;
      std::set<std::string> seen;
      for (std::size_t i = to; i-- > from;) {
        Op& op = ops[i];
        if (op.type == Op::DeleteAll) {
          kept.push_back(std::move(op));
          break;
        }
        if (seen.insert(op.key).second) kept.push_back(std::move(op));
      }
      std::vector<Op> out(std::make_move_iterator(ops.begin()),
                          std::make_move_iterator(ops.begin() + static_cast<std::ptrdiff_t>(from)));
      for (auto it = kept.rbegin(); it != kept.rend(); ++it) out.push_back(std::move(*it));
      const std::size_t size = out.size();
      for (std::size_t i = to; i < ops.size(); ++i) out.push_back(std::move(ops[i]));
      ops = std::move(out);
      return size;
    };
    const std::size_t head = compactRange(pending, 0, committable);
    committable = head;
    compactRange(pending, committable, pending.size());
    compactAt = std::max<std::size_t>(kCompactAt, pending.size() * 2);
    Relink();
  }

  // Sets `value` at `key`, unless the store holds that very value there already.
  void Set(std::string_view key, const Cached& value) {
    std::lock_guard lock(mutex);
    auto it = values.find(key);
    if (it == values.end()) {
      it = values.emplace(std::string(key), value).first;
    } else if (it->second.Same(value)) {
      return;
    } else if (Op* waiting = Waiting(it->second.queuedAt, key)) {
      CopyValue(waiting->value, value);
      CopyValue(it->second, value);
      return;
    } else {
      CopyValue(it->second, value);
    }
    it->second.queuedAt = Queue(Op{Op::Set, std::string(key), value});
  }

  // The kind and value of `from` into `to` (the text only when there is one to copy or clear).
  static void CopyValue(Cached& to, const Cached& from) {
    to.kind = from.kind;
    to.i = from.i;
    to.f = from.f;
    if (!from.text.empty() || !to.text.empty()) to.text = from.text;
  }

  bool Flush(bool checkpoint) {
    std::unique_lock lock(mutex);
    if (!writable) return !lost;
    const bool inFlight = started != finished;
    if (committable == 0 && !inFlight && !writeFailed && !checkpoint) return !lost;
    if (!inFlight) {
      // The caller waits either way: commit on its thread rather than wake the writer.
      std::unique_lock dbLock(dbMutex, std::try_to_lock);
      if (dbLock) {
        checkpointWanted = checkpointWanted || checkpoint;
        Attempt(lock, false);
        dbLock.unlock();
        done.notify_all();
        return !lost;
      }
    }
    // The next commit the writer starts takes everything committable now.
    const std::uint64_t target = started + 1;
    flushWanted = true;
    checkpointWanted = checkpointWanted || checkpoint;
    writerIdle = false;
    wake.notify_one();
    done.wait(lock, [&] { return finished >= target; });
    return !lost;
  }

  // ---- writer thread -----------------------------------------------------------------------

  void WriterLoop() {
    std::unique_lock lock(mutex);
    for (;;) {
      while (!stop && !flushWanted && committable == 0) {
        writerIdle = true;
        wake.wait(lock);
      }
      writerIdle = false;
      if (!stop && !flushWanted) {
        // Group commit: sets of the next moments join this one; after a failure, wait longer.
        wake.wait_for(lock, writeFailed ? std::chrono::milliseconds(kRetryDelay) : kCommitDelay,
                      [&] { return stop || flushWanted; });
      }
      // The connection first, then the batch: a reload never sees a batch that is neither
      // pending nor in the file.
      lock.unlock();
      std::unique_lock dbLock(dbMutex);
      lock.lock();
      const bool last = stop;
      Attempt(lock, last);
      dbLock.unlock();
      done.notify_all();
      if (last) return;
    }
  }

  // Commits what may be committed (everything when `last`), as one transaction. Called by the
  // writer, or by Flush while the writer rests, with `lock` (on `mutex`) and dbMutex held;
  // `lock` is let go during the commit.
  void Attempt(std::unique_lock<SpinLock>& lock, bool last) {
    if (last) committable = pending.size();  // closing: open groups are saved as they stand
    std::vector<Op> batch(std::make_move_iterator(pending.begin()),
                          std::make_move_iterator(pending.begin() + static_cast<std::ptrdiff_t>(committable)));
    pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(committable));
    taken += committable;
    committable = 0;
    const bool checkpoint = checkpointWanted || last;
    flushWanted = checkpointWanted = false;
    const std::uint64_t attempt = ++started;
    lock.unlock();

    std::string err;
    const bool ok = Commit(batch, err);
    if (ok && checkpoint) sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);

    lock.lock();
    if (ok) {
      if (writeFailed) log::Info("Preference store: " + file.string() + " is saved again");
      writeFailed = false;
      lost = false;
    } else {
      // Kept in order before anything set since, to be tried again.
      const std::size_t n = batch.size();
      pending.insert(pending.begin(), std::make_move_iterator(batch.begin()), std::make_move_iterator(batch.end()));
      committable += n;
      taken -= n;
      writeFailed = true;
      lost = true;
      Tell("cannot save to " + file.string() + ": " + err);
    }
    finished = attempt;
  }

  // One transaction holding `batch`; false (with `err`, and nothing changed) when it fails.
  bool Commit(const std::vector<Op>& batch, std::string& err) {
    if (batch.empty()) return true;
    if (!Exec("BEGIN IMMEDIATE")) {
      err = LastError();
      return false;
    }
    for (const Op& op : batch) {
      if (!Write(op)) {
        err = LastError();
        if (!sqlite3_get_autocommit(db)) Exec("ROLLBACK");
        return false;
      }
    }
    if (!Exec("COMMIT")) {
      err = LastError();
      if (!sqlite3_get_autocommit(db)) Exec("ROLLBACK");
      return false;
    }
    return true;
  }

  bool Write(const Op& op) {
    sqlite3_stmt* s = op.type == Op::Set ? put->Get() : op.type == Op::Delete ? del->Get() : delAll->Get();
    Reset r{s};
    if (op.type != Op::DeleteAll) {
      sqlite3_bind_text(s, 1, op.key.data(), static_cast<int>(op.key.size()), SQLITE_STATIC);
    }
    if (op.type == Op::Set) {
      sqlite3_bind_int(s, 2, op.value.kind);
      if (op.value.kind == kInt) {
        sqlite3_bind_int(s, 3, op.value.i);
      } else if (op.value.kind == kFloat) {
        sqlite3_bind_double(s, 3, op.value.f);
      } else {
        sqlite3_bind_text(s, 3, op.value.text.data(), static_cast<int>(op.value.text.size()), SQLITE_STATIC);
      }
    }
    return sqlite3_step(s) == SQLITE_DONE;
  }
};

PrefStore::PrefStore(const std::filesystem::path& file) : file_(file) { impl_ = std::make_unique<Impl>(file, aside_); }
PrefStore::~PrefStore() = default;

bool PrefStore::OnDisk() const { return impl_->onDisk; }

int PrefStore::GetInt(std::string_view key, int fallback) const {
  const std::optional<Cached> v = impl_->Read(key);
  return v && v->kind == kInt ? v->i : fallback;
}

float PrefStore::GetFloat(std::string_view key, float fallback) const {
  const std::optional<Cached> v = impl_->Read(key);
  return v && v->kind == kFloat ? static_cast<float>(v->f) : fallback;
}

std::string PrefStore::GetString(std::string_view key, std::string_view fallback) const {
  std::optional<Cached> v = impl_->Read(key);
  return v && v->kind == kText ? std::move(v->text) : std::string(fallback);
}

void PrefStore::SetInt(std::string_view key, int value) {
  Cached v = Cached::Of(kInt);
  v.i = value;
  impl_->Set(key, v);
}

void PrefStore::SetFloat(std::string_view key, float value) {
  // Kept as SQLite keeps it: a double made from the float.
  Cached v = Cached::Of(kFloat);
  v.f = value;
  impl_->Set(key, v);
}

void PrefStore::SetString(std::string_view key, std::string_view value) {
  Cached v = Cached::Of(kText);
  v.text = value;
  impl_->Set(key, v);
}

bool PrefStore::HasKey(std::string_view key) const { return impl_->Read(key).has_value(); }

void PrefStore::DeleteKey(std::string_view key) {
  std::lock_guard lock(impl_->mutex);
  auto it = impl_->values.find(key);
  if (it == impl_->values.end()) return;
  impl_->values.erase(it);
  impl_->Queue(Op{Op::Delete, std::string(key), {}});
}

void PrefStore::DeleteAll() {
  std::lock_guard lock(impl_->mutex);
  impl_->values.clear();
  impl_->Queue(Op{Op::DeleteAll, {}, {}});
}

bool PrefStore::Flush() { return impl_->Flush(false); }
bool PrefStore::Checkpoint() { return impl_->Flush(true); }

void PrefStore::RequestFlush() {
  std::lock_guard lock(impl_->mutex);
  if (!impl_->writable || impl_->committable == 0) return;
  impl_->flushWanted = true;
  impl_->writerIdle = false;
  impl_->wake.notify_one();
}

bool PrefStore::Saved() const {
  std::lock_guard lock(impl_->mutex);
  return !impl_->lost;
}

void PrefStore::BeginGroup() {
  std::lock_guard lock(impl_->mutex);
  ++impl_->groupDepth;
}

void PrefStore::EndGroup() {
  std::lock_guard lock(impl_->mutex);
  if (impl_->groupDepth == 0 || --impl_->groupDepth > 0) return;
  impl_->Queued();
}

void PrefStore::BeginFrame() {
  impl_->checkedThisFrame.store(false, std::memory_order_relaxed);
  impl_->inFrame.store(true, std::memory_order_relaxed);
}

void PrefStore::EndFrame() { impl_->inFrame.store(false, std::memory_order_relaxed); }

namespace {
// The open store (a part of the engine state; EngineState::Reset closes it first).
struct OpenStore {
  std::unique_ptr<PrefStore> store;
};
std::unique_ptr<PrefStore>& Current() { return EngineState::Part<OpenStore>().store; }
}  // namespace

std::filesystem::path Prefs::DefaultFile(std::string* why) {
  if (const char* env = std::getenv("SF_PREFS"); env && *env) return env;
  auto none = [why](std::string reason) {
    if (why) *why = std::move(reason) + " (set SF_PREFS or --prefs to choose the store's file)";
    return std::filesystem::path();
  };
  std::filesystem::path base;
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) {
    base = xdg;
    if (base.is_relative())
      return none("the preference store has no place: XDG_DATA_HOME \"" + base.string() + "\" is not an absolute path");
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    if (std::filesystem::path(home).is_relative())
      return none(std::string("the preference store has no place: HOME \"") + home + "\" is not an absolute path");
    base = std::filesystem::path(home) / ".local" / "share";
  } else {
    return none("the preference store has no place: neither HOME nor XDG_DATA_HOME is set");
  }
  return base / "stepfight" / "prefs.db";
}

void Prefs::Open(const std::filesystem::path& file) {
  Current().reset();
  Current() = std::make_unique<PrefStore>(file);
}

PrefStore& Prefs::Store() {
  if (!Current()) Current() = std::make_unique<PrefStore>(DefaultFile());
  return *Current();
}

void Prefs::Close() { Current().reset(); }

bool Prefs::FlushIfOpen() { return Current() ? Current()->Checkpoint() : true; }

bool Prefs::SavedIfOpen() { return Current() ? Current()->Saved() : true; }

void Prefs::BeginFrame() {
  if (Current()) Current()->BeginFrame();
}

void Prefs::EndFrame() {
  if (Current()) Current()->EndFrame();
}

void Prefs::EndGroupIfOpen() {
  if (Current()) Current()->EndGroup();
}

}  // namespace engine
