/*
 * Wraps one SQLite connection: queries, single statements and transactions go through Run, which
 * prepares a statement, binds its values, steps through it and copies the rows out. The mutex is
 * recursive because Execute and Transaction hold it across their calls to Run, which takes it
 * again. Errors that SQLite reports while preparing, binding or stepping come out as
 * std::runtime_error.
 */
#include "devserver/Store.h"

#include <sqlite3.h>

#include <stdexcept>

namespace devserver {

Store::Store(const std::filesystem::path& file) {
  if (sqlite3_open(file.c_str(), &db_) != SQLITE_OK) {
    // SQLite may hand back a handle even when opening fails. The message is copied before that
    // handle is closed, and closing is done here because the destructor does not run after a
    // throwing constructor.
    const std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
    sqlite3_close(db_);
    db_ = nullptr;
    throw std::runtime_error("cannot open " + file.string() + ": " + message);
  }
  sqlite3_busy_timeout(db_, 5000);
  Run("PRAGMA journal_mode=WAL", {});
  Run("PRAGMA synchronous=NORMAL", {});
}

Store::~Store() { sqlite3_close(db_); }

std::vector<DbRow> Store::Run(const std::string& sql, const std::vector<DbValue>& params) {
  std::lock_guard lock(mutex_);
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db_, sql.c_str(), static_cast<int>(sql.size()), &stmt, nullptr) != SQLITE_OK) {
    throw std::runtime_error(std::string("SQL error: ") + sqlite3_errmsg(db_));
  }
  // Releases the statement on the throwing paths too.
  struct Finalize {
    sqlite3_stmt* s;
    ~Finalize() { sqlite3_finalize(s); }
  } finalize{stmt};
  for (std::size_t i = 0; i < params.size(); ++i) {
    const int at = static_cast<int>(i + 1);
    const DbValue& v = params[i];
    int rc = SQLITE_OK;
    if (std::holds_alternative<std::nullptr_t>(v)) rc = sqlite3_bind_null(stmt, at);
    else if (auto* n = std::get_if<std::int64_t>(&v)) rc = sqlite3_bind_int64(stmt, at, *n);
    else if (auto* d = std::get_if<double>(&v)) rc = sqlite3_bind_double(stmt, at, *d);
    else {
      const std::string& s = std::get<std::string>(v);
      rc = sqlite3_bind_text(stmt, at, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
    }
    if (rc != SQLITE_OK) throw std::runtime_error(std::string("SQL bind error: ") + sqlite3_errmsg(db_));
  }
  std::vector<DbRow> rows;
  for (;;) {
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_DONE) break;
    if (rc != SQLITE_ROW) throw std::runtime_error(std::string("SQL error: ") + sqlite3_errmsg(db_));
    DbRow row;
    const int columns = sqlite3_column_count(stmt);
    for (int c = 0; c < columns; ++c) {
      switch (sqlite3_column_type(stmt, c)) {
        case SQLITE_INTEGER: row.emplace_back(static_cast<std::int64_t>(sqlite3_column_int64(stmt, c))); break;
        case SQLITE_FLOAT: row.emplace_back(sqlite3_column_double(stmt, c)); break;
        case SQLITE_NULL: row.emplace_back(nullptr); break;
        default: {
          // Text and blobs land here. The byte count is read after the text call, which may
          // convert the value, and it keeps embedded zero bytes.
          const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
          row.emplace_back(std::string(text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(stmt, c))));
        }
      }
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

std::vector<DbRow> Store::Query(const std::string& sql, const std::vector<DbValue>& params) {
  return Run(sql, params);
}

std::int64_t Store::Execute(const std::string& sql, const std::vector<DbValue>& params) {
  // Held over both calls, so another thread's insert cannot change the row id before it is read.
  std::lock_guard lock(mutex_);
  Run(sql, params);
  return sqlite3_last_insert_rowid(db_);
}

// Other threads wait until the commit or rollback, while calls made by `work` on this thread
// re-enter the lock. `work` must not call Transaction itself: SQLite refuses a BEGIN inside a
// transaction.
void Store::Transaction(const std::function<void(Store&)>& work) {
  std::lock_guard lock(mutex_);
  Run("BEGIN IMMEDIATE", {});
  try {
    work(*this);
  } catch (...) {
    Run("ROLLBACK", {});
    throw;
  }
  Run("COMMIT", {});
}

std::string Store::Text(const DbValue& v) {
  if (auto* s = std::get_if<std::string>(&v)) return *s;
  if (auto* n = std::get_if<std::int64_t>(&v)) return std::to_string(*n);
  if (auto* d = std::get_if<double>(&v)) return std::to_string(*d);
  return {};
}

// Reals lose their fraction (2.9 gives 2), text is read up to its first unusable character ("12ab"
// gives 12), and NULL or unreadable text gives 0.
std::int64_t Store::Int(const DbValue& v) {
  if (auto* n = std::get_if<std::int64_t>(&v)) return *n;
  if (auto* d = std::get_if<double>(&v)) return static_cast<std::int64_t>(*d);
  if (auto* s = std::get_if<std::string>(&v)) {
    try {
      return std::stoll(*s);
    } catch (...) {
      return 0;
    }
  }
  return 0;
}

}  // namespace devserver
