#include "engine/store/Prefs.h"

#include <sqlite3.h>

#include <cstdlib>
#include <mutex>

#include "engine/core/Log.h"

namespace engine {
namespace {

enum Kind { kInt = 0, kFloat = 1, kText = 2 };

// One prepared statement, reset after each use.
class Stmt {
 public:
  Stmt(sqlite3* db, const char* sql) {
    if (db) sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr);
  }
  ~Stmt() { sqlite3_finalize(stmt_); }
  Stmt(const Stmt&) = delete;
  Stmt& operator=(const Stmt&) = delete;
  sqlite3_stmt* Get() const { return stmt_; }

 private:
  sqlite3_stmt* stmt_ = nullptr;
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

}  // namespace

struct PrefStore::Impl {
  sqlite3* db = nullptr;
  mutable std::mutex mutex;
  std::unique_ptr<Stmt> get, put, del, delAll;

  explicit Impl(const std::filesystem::path& file) {
    std::error_code ec;
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    if (sqlite3_open(file.string().c_str(), &db) != SQLITE_OK) {
      log::Error("Preference store: cannot open " + file.string() + ": " + sqlite3_errmsg(db) +
                 "; values are kept in memory only");
      sqlite3_close(db);
      db = nullptr;
      sqlite3_open(":memory:", &db);
    }
    sqlite3_busy_timeout(db, 2000);
    Exec("PRAGMA journal_mode=WAL");
    Exec("PRAGMA synchronous=FULL");
    Exec("CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value)");
    get = std::make_unique<Stmt>(db, "SELECT kind, value FROM prefs WHERE key = ?1");
    put = std::make_unique<Stmt>(db, "INSERT INTO prefs(key, kind, value) VALUES(?1, ?2, ?3) "
                                     "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value");
    del = std::make_unique<Stmt>(db, "DELETE FROM prefs WHERE key = ?1");
    delAll = std::make_unique<Stmt>(db, "DELETE FROM prefs");
  }

  ~Impl() {
    get.reset();
    put.reset();
    del.reset();
    delAll.reset();
    sqlite3_close(db);
  }

  void Exec(const char* sql) {
    char* err = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
      log::Error(std::string("Preference store: ") + (err ? err : "error") + " in " + sql);
    }
    sqlite3_free(err);
  }

  void Step(sqlite3_stmt* s) {
    if (sqlite3_step(s) != SQLITE_DONE) log::Error(std::string("Preference store: write failed: ") + sqlite3_errmsg(db));
  }

  // Calls `read(kind, stmt)` when the key exists.
  template <class F>
  bool Read(std::string_view key, F&& read) const {
    std::lock_guard lock(mutex);
    sqlite3_stmt* s = get->Get();
    if (!s) return false;
    Reset r{s};
    sqlite3_bind_text(s, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(s) != SQLITE_ROW) return false;
    read(sqlite3_column_int(s, 0), s);
    return true;
  }

  template <class Bind>
  void Write(std::string_view key, int kind, Bind&& bind) {
    std::lock_guard lock(mutex);
    sqlite3_stmt* s = put->Get();
    if (!s) return;
    Reset r{s};
    sqlite3_bind_text(s, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int(s, 2, kind);
    bind(s);
    Step(s);
  }
};

PrefStore::PrefStore(const std::filesystem::path& file) : file_(file), impl_(std::make_unique<Impl>(file)) {}
PrefStore::~PrefStore() = default;

int PrefStore::GetInt(std::string_view key, int fallback) const {
  int out = fallback;
  impl_->Read(key, [&](int kind, sqlite3_stmt* s) {
    if (kind == kInt) out = sqlite3_column_int(s, 1);
  });
  return out;
}

float PrefStore::GetFloat(std::string_view key, float fallback) const {
  float out = fallback;
  impl_->Read(key, [&](int kind, sqlite3_stmt* s) {
    if (kind == kFloat) out = static_cast<float>(sqlite3_column_double(s, 1));
  });
  return out;
}

std::string PrefStore::GetString(std::string_view key, std::string_view fallback) const {
  std::string out(fallback);
  impl_->Read(key, [&](int kind, sqlite3_stmt* s) {
    if (kind != kText) return;
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, 1));
    out.assign(text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(s, 1)));
  });
  return out;
}

void PrefStore::SetInt(std::string_view key, int value) {
  impl_->Write(key, kInt, [&](sqlite3_stmt* s) { sqlite3_bind_int(s, 3, value); });
}

void PrefStore::SetFloat(std::string_view key, float value) {
  impl_->Write(key, kFloat, [&](sqlite3_stmt* s) { sqlite3_bind_double(s, 3, value); });
}

void PrefStore::SetString(std::string_view key, std::string_view value) {
  impl_->Write(key, kText, [&](sqlite3_stmt* s) {
    sqlite3_bind_text(s, 3, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
  });
}

bool PrefStore::HasKey(std::string_view key) const {
  return impl_->Read(key, [](int, sqlite3_stmt*) {});
}

void PrefStore::DeleteKey(std::string_view key) {
  std::lock_guard lock(impl_->mutex);
  sqlite3_stmt* s = impl_->del->Get();
  if (!s) return;
  Reset r{s};
  sqlite3_bind_text(s, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
  impl_->Step(s);
}

void PrefStore::DeleteAll() {
  std::lock_guard lock(impl_->mutex);
  sqlite3_stmt* s = impl_->delAll->Get();
  if (!s) return;
  Reset r{s};
  impl_->Step(s);
}

void PrefStore::Flush() {
  std::lock_guard lock(impl_->mutex);
  sqlite3_wal_checkpoint_v2(impl_->db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
}

namespace {
std::unique_ptr<PrefStore>& Current() {
  static std::unique_ptr<PrefStore> store;
  return store;
}
}  // namespace

std::filesystem::path Prefs::DefaultFile() {
  if (const char* env = std::getenv("SF_PREFS"); env && *env) return env;
  std::filesystem::path base;
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) {
    base = xdg;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    base = std::filesystem::path(home) / ".local" / "share";
  } else {
    base = std::filesystem::temp_directory_path();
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

}  // namespace engine
