#pragma once
// Plain records of the SDK and their text form, used in log lines:
//   [TypeName:member=value, list=[a, b], ...]
// A record lists its own members once, in declaration order, in a static
//   template <class Self, class V> static void Members(Self& self, V& visit)
// calling visit(name, member) or visit(name, member, SecretivableAttribute{...}); the text
// form and the JSON reader/writer (JsonRecord.h) are both built from that list.
#include <concepts>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace com::qarn::sdk {

// Marks a member whose value stays out of text dumps unless verbose logging is on;
// `always` marks a credential, which stays out of every text dump.
struct SecretivableAttribute {
  bool always = false;
};

class SerializeBase {
 public:
  virtual ~SerializeBase() = default;

  // Text form; marked members show only when the SDK's verbose logging is on.
  std::string ToString() const;
  std::string ToString(bool verbose) const { return Render(verbose); }

 protected:
  virtual std::string Render(bool verbose) const = 0;
};

// Base of the concrete records: `Self` is the record, `Base` the record it extends.
template <class Self, class Base = SerializeBase>
class Record : public Base {
 public:
  using RecordBase = Base;

 protected:
  std::string Render(bool verbose) const override;
};

namespace detail {

template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

template <class T>
void AppendValue(std::string& out, const std::optional<T>& value, bool verbose);
template <class T>
void AppendValue(std::string& out, const std::vector<T>& values, bool verbose);

inline void AppendValue(std::string& out, const std::string& value, bool) { out += value; }
inline void AppendValue(std::string& out, bool value, bool) { out += value ? "true" : "false"; }
inline void AppendValue(std::string& out, int value, bool) { out += std::to_string(value); }
inline void AppendValue(std::string& out, const SerializeBase& value, bool verbose) {
  out += value.ToString(verbose);
}
template <class T>
void AppendValue(std::string& out, const std::optional<T>& value, bool verbose) {
  if (value) AppendValue(out, *value, verbose);
}
template <class T>
void AppendValue(std::string& out, const std::vector<T>& values, bool verbose) {
  out += '[';
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i) out += ", ";
    AppendValue(out, values[i], verbose);
  }
  out += ']';
}

// Collects "name=value" pairs of one record.
struct TextVisitor {
  std::string& out;
  bool verbose;
  bool first = true;

  template <class T>
  void operator()(std::string_view name, const T& value, std::optional<SecretivableAttribute> mark = std::nullopt) {
    if (mark && (mark->always || !verbose)) return;
    if (!first) out += ", ";
    first = false;
    out += name;
    out += '=';
    AppendValue(out, value, verbose);
  }
};

// Own members first, then those of each record it extends.
template <class T>
void VisitTextMembers(const T& record, TextVisitor& visit) {
  T::Members(record, visit);
  if constexpr (requires { typename T::RecordBase; }) {
    using B = typename T::RecordBase;
    if constexpr (!std::is_same_v<B, SerializeBase>) VisitTextMembers<B>(record, visit);
  }
}

}  // namespace detail

// The text form of any record that lists its members and names its type in `TypeName`.
template <class T>
std::string RecordText(const T& record, bool verbose) {
  std::string out = "[";
  out += T::TypeName;
  out += ':';
  detail::TextVisitor visit{out, verbose};
  detail::VisitTextMembers(record, visit);
  out += ']';
  return out;
}

template <class Self, class Base>
std::string Record<Self, Base>::Render(bool verbose) const {
  return RecordText(static_cast<const Self&>(*this), verbose);
}

}  // namespace com::qarn::sdk
