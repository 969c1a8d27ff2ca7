#pragma once
// JSON reader and writer for plain records whose member names are the JSON names
// (records list their members as SerializeBase.h describes). Reading: members missing
// from the text, or null, keep their initial values; unknown members are ignored; a
// member of the wrong kind fails the whole read with a message naming it. Writing: the
// members of the extended record come first, then the record's own, in declaration
// order; absent optional members are left out.
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "sdk/core/SerializeBase.h"

namespace com::qarn::sdk {

using Json = nlohmann::ordered_json;

// A record type in the sense above.
template <class T>
concept JsonRecordType = requires { T::TypeName; } && std::is_class_v<T>;

class JsonReadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

namespace json_detail {

template <class T>
void ReadValue(const Json& j, T& out, const std::string& where);
template <class T>
void WriteValue(Json& j, const T& value);

inline void Fail(const std::string& where, const char* expected) {
  throw JsonReadError((where.empty() ? std::string("value") : "member '" + where + "'") + ": expected " + expected);
}

inline void ReadScalar(const Json& j, bool& out, const std::string& where) {
  if (!j.is_boolean()) Fail(where, "true or false");
  out = j.get<bool>();
}

inline void ReadScalar(const Json& j, int& out, const std::string& where) {
  if (j.is_number_integer()) {
    if (j.is_number_unsigned()) {
      const auto v = j.get<std::uint64_t>();
      if (v > static_cast<std::uint64_t>(std::numeric_limits<int>::max())) Fail(where, "a 32-bit whole number");
      out = static_cast<int>(v);
      return;
    }
    const auto v = j.get<std::int64_t>();
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) Fail(where, "a 32-bit whole number");
    out = static_cast<int>(v);
    return;
  }
  if (j.is_number_float()) {
    const double v = j.get<double>();
    if (!std::isfinite(v) || v != std::trunc(v) || v < std::numeric_limits<int>::min() ||
        v > std::numeric_limits<int>::max()) {
      Fail(where, "a 32-bit whole number");
    }
    out = static_cast<int>(v);
    return;
  }
  Fail(where, "a whole number");
}

inline void ReadScalar(const Json& j, std::string& out, const std::string& where) {
  if (!j.is_string()) Fail(where, "a text");
  out = j.get<std::string>();
}

template <class T>
void ReadRecord(const Json& j, T& record, const std::string& where);

template <class T>
struct ReadVisitor {
  const Json& j;
  const std::string& where;

  template <class V>
  void operator()(std::string_view name, V& value, std::optional<SecretivableAttribute> = std::nullopt) {
    auto it = j.find(name);
    if (it == j.end() || it->is_null()) return;
    std::string path = where.empty() ? std::string(name) : where + "." + std::string(name);
    ReadValue(*it, value, path);
  }
};

template <class T>
void ReadMembers(const Json& j, T& record, const std::string& where) {
  if constexpr (requires { typename T::RecordBase; }) {
    using B = typename T::RecordBase;
    if constexpr (!std::is_same_v<B, SerializeBase>) ReadMembers<B>(j, record, where);
  }
  ReadVisitor<T> visit{j, where};
  T::Members(record, visit);
}

template <class T>
void ReadRecord(const Json& j, T& record, const std::string& where) {
  if (!j.is_object()) Fail(where, "an object");
  ReadMembers<T>(j, record, where);
}

template <class T>
void ReadValue(const Json& j, T& out, const std::string& where) {
  if constexpr (detail::IsOptional<T>::value) {
    if (j.is_null()) {
      out.reset();
    } else {
      typename T::value_type value{};
      ReadValue(j, value, where);
      out = std::move(value);
    }
  } else if constexpr (detail::IsVector<T>::value) {
    if (!j.is_array()) Fail(where, "an array");
    T values;
    values.reserve(j.size());
    for (std::size_t i = 0; i < j.size(); ++i) {
      typename T::value_type value{};
      ReadValue(j[i], value, where + "[" + std::to_string(i) + "]");
      values.push_back(std::move(value));
    }
    out = std::move(values);
  } else if constexpr (JsonRecordType<T>) {
    ReadRecord(j, out, where);
  } else {
    ReadScalar(j, out, where);
  }
}

struct WriteVisitor {
  Json& j;

  template <class V>
  void operator()(std::string_view name, const V& value, std::optional<SecretivableAttribute> = std::nullopt) {
    if constexpr (detail::IsOptional<V>::value) {
      if (!value) return;
    }
    WriteValue(j[std::string(name)], value);
  }
};

template <class T>
void WriteMembers(Json& j, const T& record) {
  if constexpr (requires { typename T::RecordBase; }) {
    using B = typename T::RecordBase;
    if constexpr (!std::is_same_v<B, SerializeBase>) WriteMembers<B>(j, record);
  }
  WriteVisitor visit{j};
  T::Members(record, visit);
}

template <class T>
void WriteValue(Json& j, const T& value) {
  if constexpr (detail::IsOptional<T>::value) {
    if (value) WriteValue(j, *value);
    else j = nullptr;
  } else if constexpr (detail::IsVector<T>::value) {
    j = Json::array();
    for (const auto& element : value) {
      Json item;
      WriteValue(item, element);
      j.push_back(std::move(item));
    }
  } else if constexpr (JsonRecordType<T>) {
    j = Json::object();
    WriteMembers(j, value);
  } else {
    j = value;
  }
}

}  // namespace json_detail

// Reads `text` into `out` (which keeps its initial values for missing members). On failure
// returns false with `error` set to a short message; `out` is then unspecified.
template <JsonRecordType T>
[[nodiscard]] bool FromJsonInto(std::string_view text, T& out, std::string* error = nullptr) {
  try {
    const Json j = Json::parse(text.begin(), text.end());
    json_detail::ReadRecord(j, out, "");
    return true;
  } catch (const std::exception& e) {
    if (error) *error = e.what();
    return false;
  }
}

// A new record read from `text`, or none with `error` set.
template <JsonRecordType T>
[[nodiscard]] std::optional<T> FromJson(std::string_view text, std::string* error = nullptr) {
  T record{};
  if (!FromJsonInto(text, record, error)) return std::nullopt;
  return record;
}

template <JsonRecordType T>
Json ToJsonValue(const T& record) {
  Json j = Json::object();
  json_detail::WriteMembers(j, record);
  return j;
}

template <JsonRecordType T>
std::string ToJson(const T& record) {
  // Text that is not UTF-8 is written with replacement characters rather than failing.
  return ToJsonValue(record).dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace com::qarn::sdk
