#pragma once
// Generic table store: reads one table file whole at first use into an ordered list of rows
// and an index by key.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/Log.h"
#include "tables/LocalBean.h"

namespace LocalModels {

// Decodes the rows of a table file's bytes, handing each to `append` in file order. Returns
// what is wrong with the file ("" when its rows decode to its last byte): a negative row
// count, data that ends inside a row, an unreadable string, a row its decoder rejects (also
// logged as "read resource file failed :: <path>"), or bytes after the last row. The text
// names the row and column. Reading stops at the first problem.
std::string ReadTableRows(std::span<const std::uint8_t> bytes, BeanBuilder& builder, const std::string& path,
                          const std::function<void(std::unique_ptr<LocalBean>)>& append);

// Loads "Pack/ExcelData/<filename>" through the engine's resources; empty when missing.
std::vector<std::uint8_t> LoadTableBytes(const std::string& path);

// The big-endian row count at the start of a table file; throws TableReadError when short.
std::int32_t ReadElementCount(std::span<const std::uint8_t> raws);

template <typename T, typename K>
class LocalModel {
 public:
  virtual ~LocalModel() = default;
  LocalModel(const LocalModel&) = delete;
  LocalModel& operator=(const LocalModel&) = delete;

  virtual std::unique_ptr<T> GetBuilder() = 0;
  virtual K GetBeanKey(const T& bean) const = 0;
  virtual void ArrangeElements() {
    for (const auto& bean : beans) beansMap[GetBeanKey(*bean)] = bean.get();
  }
  // Qualified class name used in the missing-key warning.
  virtual std::string ClassName() const = 0;

  // A table that cannot be read stays empty (logged, kept as Problem()).
  void initialise() {
    if (ReadFromFile()) ArrangeElements();
  }

  static std::string GetDbFileName(const std::string& filename) { return "Pack/ExcelData/" + filename; }
  static std::int32_t GetElementCount(std::span<const std::uint8_t> raws) { return ReadElementCount(raws); }

  // Loads the file; a missing, empty, short or corrupt one leaves the table empty (no partial
  // table is kept), logs why and keeps it as Problem().
  [[nodiscard]] bool ReadFromFile() {
    std::unique_ptr<T> builder = GetBuilder();
    const std::string path = GetDbFileName(builder->GetFilename());
    raws_ = LoadTableBytes(path);
    if (raws_.empty()) {
      engine::log::Error("Config file:" + path + " not Find");
      problem_ = "not found or empty";
      return false;
    }
    problem_ = ReadTableRows(raws_, *builder, path, [this](std::unique_ptr<LocalBean> row) {
      // Every row a T builder creates is a T.
      beans.emplace_back(static_cast<T*>(row.release()));
    });
    if (problem_.empty()) return true;
    beans.clear();
    raws_.clear();
    engine::log::Warning(path + ": " + problem_ + "; the table is not used");
    return false;
  }

  // Why the file was not read ("" when it was read whole).
  const std::string& Problem() const { return problem_; }

  const std::vector<std::unique_ptr<T>>& GetAllElement() const { return beans; }

  const T* GetElementById(const K& key) const {
    auto it = beansMap.find(key);
    if (it != beansMap.end()) return it->second;
    std::string text;
    if constexpr (std::is_arithmetic_v<K>) text = std::to_string(key);
    else text = key;
    engine::log::Warning(ClassName() + " find element Error key = " + text);
    return nullptr;
  }

 protected:
  // Stores call initialise() from their own constructor, once their overrides are in place.
  LocalModel() = default;

  std::vector<std::unique_ptr<T>> beans;
  std::map<K, T*> beansMap;

 private:
  std::vector<std::uint8_t> raws_;  // the file's bytes, which the rows decode from
  std::string problem_;
};

}  // namespace LocalModels
