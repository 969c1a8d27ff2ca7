#pragma once
// Kinds of account; each member's record carries its wire name (used in `social_type`)
// and its wire code (sent as "account_type").
#include <span>

#include "sdk/core/InfoAttribute.h"

namespace com::qarn::sdk {

enum class AccountType {
  None = -1,
  Guest = 0,
  Email = 1,
  Phone = 2,
  Google = 3,
  Apple = 4,
  Facebook = 5,
  UnKnow = 6,
};

inline constexpr EnumMember<AccountType> kAccountTypeMembers[] = {
    {AccountType::None, "None", InfoAttribute("none", -1)},
    {AccountType::Guest, "Guest", InfoAttribute("guest", 0)},
    {AccountType::Email, "Email", InfoAttribute("email", 1)},
    {AccountType::Phone, "Phone", InfoAttribute("mobile", 2)},
    {AccountType::Google, "Google", InfoAttribute("google", 3)},
    {AccountType::Apple, "Apple", InfoAttribute("apple", 4)},
    {AccountType::Facebook, "Facebook", InfoAttribute("facebook", 5)},
    {AccountType::UnKnow, "UnKnow", InfoAttribute("unknow", 6)},
};

constexpr std::span<const EnumMember<AccountType>> InfoRecords(AccountType) { return kAccountTypeMembers; }

}  // namespace com::qarn::sdk
