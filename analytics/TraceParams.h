#pragma once
// Analytics parameter maps: parameter name to a simple value (whole number, real number or
// text) or none, in insertion order. Events hold their map by shared pointer: a map handed
// to the trace manager is the caller's map, not a copy.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace com::qarn::sdk {

// std::monostate is "none".
using TraceValue = std::variant<std::monostate, std::int64_t, double, std::string>;
// Parameter names with their values as text, in the map's order (what the partner clients take).
using TraceTexts = std::vector<std::pair<std::string, std::string>>;

// The value as text: whole numbers in decimal, real numbers in their shortest form that
// reads back the same ("0.5", "2"), text as it is, none as the empty text.
std::string TraceValueText(const TraceValue& value);

class TraceParams {
 public:
  using Entry = std::pair<std::string, TraceValue>;

  TraceParams() = default;
  TraceParams(std::initializer_list<Entry> entries);

  // Sets or replaces (in place) the value of `key`.
  void Set(std::string key, TraceValue value);
  template <class T>
    requires(std::is_integral_v<T> && !std::is_same_v<T, bool>)
  void Set(std::string key, T value) {
    Set(std::move(key), TraceValue(static_cast<std::int64_t>(value)));
  }
  void Set(std::string key, const char* value) { Set(std::move(key), TraceValue(std::string(value))); }
  const TraceValue* Find(std::string_view key) const;

  std::vector<Entry>::const_iterator begin() const { return entries_.begin(); }
  std::vector<Entry>::const_iterator end() const { return entries_.end(); }
  // Writable entries: the text form below is made again after them.
  std::vector<Entry>::iterator begin() {
    texts_valid_ = false;
    return entries_.begin();
  }
  std::vector<Entry>::iterator end() {
    texts_valid_ = false;
    return entries_.end();
  }
  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  void clear() {
    texts_valid_ = false;
    entries_.clear();
  }
  void reserve(std::size_t n) { entries_.reserve(n); }
  // Appends without looking for an existing key (the caller knows it is new).
  void Append(std::string key, TraceValue value) {
    texts_valid_ = false;
    entries_.emplace_back(std::move(key), std::move(value));
  }

  // Every entry with its value as text (TraceValueText), in order. Made on first use and kept
  // until the map changes, so the backends of one event share one conversion.
  const TraceTexts& Texts() const;

 private:
  std::vector<Entry> entries_;
  mutable TraceTexts texts_;
  mutable bool texts_valid_ = false;
};

using TraceParamsPtr = std::shared_ptr<TraceParams>;

inline TraceParamsPtr MakeTraceParams(std::initializer_list<TraceParams::Entry> entries) {
  return std::make_shared<TraceParams>(entries);
}

}  // namespace com::qarn::sdk
