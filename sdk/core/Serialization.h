#pragma once
// JSON wrappers for a list ({"target":[...]}) and for a dictionary
// ({"keys":[...],"values":[...]}), for the JSON reader/writer of JsonRecord.h.
#include <algorithm>
#include <map>
#include <vector>

#include "sdk/core/JsonRecord.h"

namespace com::qarn::sdk {

template <class... Ts>
class Serialization;

template <class T>
class Serialization<T> {
 public:
  static constexpr const char* TypeName = "Serialization";

  Serialization() = default;
  explicit Serialization(std::vector<T> list) : target(std::move(list)) {}

  const std::vector<T>& ToList() const { return target; }

  std::vector<T> target;

  template <class Self, class V>
  static void Members(Self& self, V& visit) {
    visit("target", self.target);
  }
};

template <class TKey, class TValue>
class Serialization<TKey, TValue> {
 public:
  static constexpr const char* TypeName = "Serialization";
  using Dictionary = std::map<TKey, TValue>;

  Serialization() = default;
  // Fills `keys` and `values` from the dictionary, in its order.
  explicit Serialization(Dictionary dictionary) : target(std::move(dictionary)) {
    for (const auto& [key, value] : target) {
      keys.push_back(key);
      values.push_back(value);
    }
  }

  // The dictionary of the first n pairs, n being the shorter list's length; a key that
  // comes again takes the later value.
  Dictionary ToDictionary() const {
    Dictionary dictionary;
    const std::size_t n = std::min(keys.size(), values.size());
    for (std::size_t i = 0; i < n; ++i) dictionary[keys[i]] = values[i];
    return dictionary;
  }

  std::vector<TKey> keys;
  std::vector<TValue> values;

  template <class Self, class V>
  static void Members(Self& self, V& visit) {
    visit("keys", self.keys);
    visit("values", self.values);
  }

 private:
  Dictionary target;  // not written
};

}  // namespace com::qarn::sdk
