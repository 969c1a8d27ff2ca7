/*
 * Keeps event parameters in a plain vector, so insertion order survives and a lookup is a linear
 * search. The text form is built from the entries on demand and marked stale by each change.
 */
#include "analytics/TraceParams.h"

#include <algorithm>
#include <charconv>

namespace com::qarn::sdk {

std::string TraceValueText(const TraceValue& value) {
  if (const auto* n = std::get_if<std::int64_t>(&value)) return std::to_string(*n);
  if (const auto* s = std::get_if<std::string>(&value)) return *s;
  if (const auto* d = std::get_if<double>(&value)) {
    // The shortest form of a double needs at most 24 characters, as in "-2.2250738585072014e-308",
    // so 32 leave room.
    char buffer[32];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, *d);
    return ec == std::errc() ? std::string(buffer, end) : std::string();
  }
  return {};
}

TraceParams::TraceParams(std::initializer_list<Entry> entries) {
  for (const Entry& e : entries) Set(e.first, e.second);
}

void TraceParams::Set(std::string key, TraceValue value) {
  texts_valid_ = false;
  // A replaced key keeps its place: setting a, b, then a again leaves the order a, b.
  auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.first == key; });
  if (it != entries_.end()) it->second = std::move(value);
  else entries_.emplace_back(std::move(key), std::move(value));
}

const TraceTexts& TraceParams::Texts() const {
  if (!texts_valid_) {
    texts_.clear();
    texts_.reserve(entries_.size());
    for (const Entry& e : entries_) texts_.emplace_back(e.first, TraceValueText(e.second));
    texts_valid_ = true;
  }
  // The reference is to the kept list, which the next call after a change rebuilds.
  return texts_;
}

const TraceValue* TraceParams::Find(std::string_view key) const {
  auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.first == key; });
  return it == entries_.end() ? nullptr : &it->second;
}

}  // namespace com::qarn::sdk
