#pragma once
// Constant per-member records of enumerations (a content text and a code number) and the
// lookups over them. An enumeration takes part by declaring, in its own namespace,
//   std::span<const EnumMember<E>> InfoRecords(E);
// which lists its members with their names and records.
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace com::qarn::sdk {

struct InfoAttribute {
  std::string_view content{};
  int code = 0;

  constexpr InfoAttribute() = default;
  constexpr explicit InfoAttribute(std::string_view content_) : content(content_) {}
  constexpr explicit InfoAttribute(int code_) : code(code_) {}
  constexpr InfoAttribute(std::string_view content_, int code_) : content(content_), code(code_) {}
};

// One member of an enumeration: its value, its name as written and its record, if any.
template <class E>
struct EnumMember {
  E value;
  std::string_view name;
  std::optional<InfoAttribute> info{};
};

template <class E>
concept HasInfoRecords = requires(E e) {
  { InfoRecords(e) } -> std::convertible_to<std::span<const EnumMember<E>>>;
};

struct __InternalInfoAttribute {
  // The member that `value` names, or nullptr.
  template <HasInfoRecords E>
  static const EnumMember<E>* Find(E value) {
    for (const EnumMember<E>& member : InfoRecords(value)) {
      if (member.value == value) return &member;
    }
    return nullptr;
  }

  // The record's content; empty when the value names no member or the member has no record.
  template <HasInfoRecords E>
  static std::string GetInfo(E value) {
    const EnumMember<E>* member = Find(value);
    return member && member->info ? std::string(member->info->content) : std::string();
  }

  // The record's code; 0 in the same cases.
  template <HasInfoRecords E>
  static int GetCode(E value) {
    const EnumMember<E>* member = Find(value);
    return member && member->info ? member->info->code : 0;
  }

  // The member's name as written in the enumeration; empty for a value that names none.
  template <HasInfoRecords E>
  static std::string GetName(E value) {
    const EnumMember<E>* member = Find(value);
    return member ? std::string(member->name) : std::string();
  }
};

}  // namespace com::qarn::sdk
