#pragma once
// The dev server's state: one SQLite file in the data folder, shared by every service.
// Statements take their values as bound parameters only; calls are serialised by a lock,
// so request threads may use the store freely.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

struct sqlite3;

namespace devserver {

// A bound value or a column value: NULL, integer, real or text.
using DbValue = std::variant<std::nullptr_t, std::int64_t, double, std::string>;
using DbRow = std::vector<DbValue>;

class Store {
 public:
  // Opens (creating when missing) `file` in WAL mode. Throws std::runtime_error when the
  // file cannot be opened.
  explicit Store(const std::filesystem::path& file);
  ~Store();
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  // Runs one statement with `params` bound to its "?" places, in order; returns its rows.
  // Throws std::runtime_error with SQLite's message on failure.
  std::vector<DbRow> Query(const std::string& sql, const std::vector<DbValue>& params = {});
  // The same for a statement without rows; returns the last inserted row id.
  std::int64_t Execute(const std::string& sql, const std::vector<DbValue>& params = {});
  // Runs `work` inside one transaction (rolled back when it throws, then rethrown).
  void Transaction(const std::function<void(Store&)>& work);

  // Typed views of a column value.
  static std::string Text(const DbValue& v);
  static std::int64_t Int(const DbValue& v);

 private:
  std::vector<DbRow> Run(const std::string& sql, const std::vector<DbValue>& params);
  sqlite3* db_ = nullptr;
  std::recursive_mutex mutex_;
};

}  // namespace devserver
