#include "engine/store/Prefs.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

#include "engine/core/EngineState.h"
#include "engine/core/Log.h"

namespace engine {
namespace {

enum Kind { kInt = 0, kFloat = 1, kText = 2 };

constexpr int kBusyTimeoutMs = 2000;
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

// What the store holds at a key, as read or last written: absent, or a kind and its value.
struct Cached {
  bool present = false;
  int kind = -1;
  int i = 0;
  double f = 0;
  std::string text;

  static Cached Of(int kind) {
    Cached c;
    c.present = true;
    c.kind = kind;
    return c;
  }
  // The same value of the same kind; reals compare by their bits (0 and -0 differ).
  bool Same(const Cached& o) const {
    return present == o.present && kind == o.kind && i == o.i && std::memcmp(&f, &o.f, sizeof f) == 0 && text == o.text;
  }
};

struct PrefStore::Impl {
  sqlite3* db = nullptr;
  bool onDisk = false;
  mutable std::mutex mutex;
  std::unique_ptr<Stmt> get, put, del, delAll;
  // Every key read or written through this store; each set and delete goes to SQLite first and
  // is remembered only when it succeeded. Writes by other connections to the same file while this
  // store is open are not seen (the phone's preference store behaves the same).
  mutable std::map<std::string, Cached, std::less<>> cache;

  Impl(const std::filesystem::path& file, std::filesystem::path& aside) {
    if (file == ":memory:") {
      OpenMemory();
      return;
    }
    std::error_code ec;
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    CreateUserOnly(file);
    Outcome out = TryOpenWaiting(file);
    if (out.verdict == Verdict::Unusable) {
      Close();
      aside = FreeAsideName(file);
      std::filesystem::rename(file, aside, ec);
      if (ec) {
        log::Error("Preference store: " + file.string() + " is not a usable store (" + out.reason +
                   ") and cannot be moved to " + aside.string() + ": " + ec.message() +
                   "; values are kept in memory only");
        aside.clear();
        OpenMemory();
        return;
      }
      // The side files belong to the moved file: its log goes with it, the index is rebuilt.
      std::error_code sideEc;
      std::filesystem::rename(file.string() + "-wal", aside.string() + "-wal", sideEc);
      std::filesystem::remove(file.string() + "-shm", sideEc);
      log::Error("Preference store: " + file.string() + " is not a usable store (" + out.reason + "); moved it to " +
                 aside.string() + " and started a fresh store");
      CreateUserOnly(file);
      out = TryOpenWaiting(file);
    }
    if (out.verdict == Verdict::Usable) {
      onDisk = true;
      return;
    }
    Close();
    if (out.verdict == Verdict::Foreign) {
      log::Error("Preference store: " + file.string() + " is a database of another program (" + out.reason +
                 "); left it untouched, values are kept in memory only");
    } else {
      log::Error("Preference store: cannot open " + file.string() + ": " + out.reason +
                 "; values are kept in memory only");
    }
    OpenMemory();
  }

  ~Impl() { Close(); }

  void Close() {
    cache.clear();
    get.reset();
    put.reset();
    del.reset();
    delAll.reset();
    if (db) sqlite3_close(db);
    db = nullptr;
  }

  // A new store file starts readable by the user only; SQLite gives its side files the same mode.
  static void CreateUserOnly(const std::filesystem::path& file) {
    const int fd = ::open(file.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0) ::close(fd);
  }

  void OpenMemory() {
    Close();
    sqlite3_open(":memory:", &db);
    Exec(kCreateTable);
    Prepare();
  }

  Outcome TryOpen(const std::filesystem::path& file) {
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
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
    if (SwitchToWal(err) != SQLITE_OK) return Failed(err);
    // Committed sets reach the log before they return; the log is synced at checkpoints.
    if (!Exec("PRAGMA synchronous=NORMAL", &err)) return Failed(err);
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
  Outcome TryOpenWaiting(const std::filesystem::path& file) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyTimeoutMs);
    for (;;) {
      Outcome out = TryOpen(file);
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
    get = std::make_unique<Stmt>(db, "SELECT kind, value FROM prefs WHERE key = ?1");
    put = std::make_unique<Stmt>(db, "INSERT INTO prefs(key, kind, value) VALUES(?1, ?2, ?3) "
                                     "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value");
    del = std::make_unique<Stmt>(db, "DELETE FROM prefs WHERE key = ?1");
    delAll = std::make_unique<Stmt>(db, "DELETE FROM prefs");
    return get->Ok() && put->Ok() && del->Ok() && delAll->Ok();
  }

  bool Exec(const char* sql, std::string* errOut = nullptr) {
    char* err = nullptr;
    const bool ok = sqlite3_exec(db, sql, nullptr, nullptr, &err) == SQLITE_OK;
    if (!ok) {
      const std::string text = err ? err : "error";
      if (errOut) *errOut = text;
      else log::Error("Preference store: " + text + " in " + sql);
    }
    sqlite3_free(err);
    return ok;
  }

  bool Step(sqlite3_stmt* s, std::string_view key) {
    if (sqlite3_step(s) != SQLITE_DONE) {
      log::Error("Preference store: write of \"" + std::string(key) + "\" failed: " + sqlite3_errmsg(db));
      return false;
    }
    return true;
  }

  // The value at `key`: remembered, else read from SQLite (and remembered unless the read failed).
  Cached Read(std::string_view key) const {
    std::lock_guard lock(mutex);
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    Cached out;
    sqlite3_stmt* s = get ? get->Get() : nullptr;
    if (!s) return out;
    Reset r{s};
    sqlite3_bind_text(s, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    const int rc = sqlite3_step(s);
    if (rc == SQLITE_ROW) {
      out = Cached::Of(sqlite3_column_int(s, 0));
      if (out.kind == kInt) {
        out.i = sqlite3_column_int(s, 1);
      } else if (out.kind == kFloat) {
        out.f = sqlite3_column_double(s, 1);
      } else if (out.kind == kText) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, 1));
        out.text.assign(text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(s, 1)));
      }
    } else if (rc != SQLITE_DONE) {
      log::Error("Preference store: read of \"" + std::string(key) + "\" failed: " + sqlite3_errmsg(db));
      return out;
    }
    cache.emplace(std::string(key), out);
    return out;
  }

  // Remembers `value` at `key` when `stored`; else forgets the key, so the next read asks SQLite.
  void Remember(std::string_view key, bool stored, Cached value) {
    auto it = cache.find(key);
    if (!stored) {
      if (it != cache.end()) cache.erase(it);
    } else if (it != cache.end()) {
      it->second = std::move(value);
    } else {
      cache.emplace(std::string(key), std::move(value));
    }
  }

  // Writes `value` at `key`, unless the store holds that very value there already (as read or
  // as last set successfully): the file then stays as it is.
  template <class Bind>
  void Write(std::string_view key, Cached value, Bind&& bind) {
    std::lock_guard lock(mutex);
    if (auto it = cache.find(key); it != cache.end() && it->second.Same(value)) return;
    sqlite3_stmt* s = put ? put->Get() : nullptr;
    if (!s) return;
    Reset r{s};
    sqlite3_bind_text(s, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int(s, 2, value.kind);
    bind(s);
    Remember(key, Step(s, key), std::move(value));
  }
};

PrefStore::PrefStore(const std::filesystem::path& file) : file_(file) { impl_ = std::make_unique<Impl>(file, aside_); }
PrefStore::~PrefStore() = default;

bool PrefStore::OnDisk() const { return impl_->onDisk; }

int PrefStore::GetInt(std::string_view key, int fallback) const {
  const Cached v = impl_->Read(key);
  return v.present && v.kind == kInt ? v.i : fallback;
}

float PrefStore::GetFloat(std::string_view key, float fallback) const {
  const Cached v = impl_->Read(key);
  return v.present && v.kind == kFloat ? static_cast<float>(v.f) : fallback;
}

std::string PrefStore::GetString(std::string_view key, std::string_view fallback) const {
  Cached v = impl_->Read(key);
  return v.present && v.kind == kText ? std::move(v.text) : std::string(fallback);
}

void PrefStore::SetInt(std::string_view key, int value) {
  Cached v = Cached::Of(kInt);
  v.i = value;
  impl_->Write(key, std::move(v), [&](sqlite3_stmt* s) { sqlite3_bind_int(s, 3, value); });
}

void PrefStore::SetFloat(std::string_view key, float value) {
  // Remembered as SQLite keeps it: a double made from the float.
  Cached v = Cached::Of(kFloat);
  v.f = value;
  impl_->Write(key, std::move(v), [&](sqlite3_stmt* s) { sqlite3_bind_double(s, 3, value); });
}

void PrefStore::SetString(std::string_view key, std::string_view value) {
  Cached v = Cached::Of(kText);
  v.text = value;
  impl_->Write(key, std::move(v), [&](sqlite3_stmt* s) {
    sqlite3_bind_text(s, 3, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
  });
}

bool PrefStore::HasKey(std::string_view key) const { return impl_->Read(key).present; }

void PrefStore::DeleteKey(std::string_view key) {
  std::lock_guard lock(impl_->mutex);
  sqlite3_stmt* s = impl_->del ? impl_->del->Get() : nullptr;
  if (!s) return;
  Reset r{s};
  sqlite3_bind_text(s, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
  impl_->Remember(key, impl_->Step(s, key), Cached{});
}

void PrefStore::DeleteAll() {
  std::lock_guard lock(impl_->mutex);
  sqlite3_stmt* s = impl_->delAll ? impl_->delAll->Get() : nullptr;
  if (!s) return;
  Reset r{s};
  impl_->Step(s, "*");
  // Whether or not it succeeded, the next reads ask SQLite.
  impl_->cache.clear();
}

void PrefStore::Flush() {
  std::lock_guard lock(impl_->mutex);
  if (!impl_->onDisk) return;
  // A checkpoint syncs the log, copies it into the file and syncs that.
  const int rc = sqlite3_wal_checkpoint_v2(impl_->db, nullptr, SQLITE_CHECKPOINT_FULL, nullptr, nullptr);
  if (rc != SQLITE_OK && rc != SQLITE_BUSY) {
    log::Error("Preference store: flush of " + file_.string() + " failed: " + sqlite3_errmsg(impl_->db));
  }
}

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

void Prefs::FlushIfOpen() {
  if (Current()) Current()->Flush();
}

}  // namespace engine
