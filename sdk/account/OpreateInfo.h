#pragma once
// The account manager's pending operation (in memory only), overwritten member by member.
#include <string>

#include "sdk/account/AccountType.h"
#include "sdk/account/LoginInfo.h"
#include "sdk/account/ProcessType.h"

namespace com::qarn::sdk {

class OpreateInfo {
 public:
  AccountType account_type = AccountType::None;
  std::string account;
  std::string email;
  std::string phone;
  std::string password;
  std::string auth_code;
  bool marketing = false;
  ProcessType process = ProcessType::None;
  std::string user_name;
  std::string first_name;
  std::string last_name;
  SocialInfo social_info;
};

}  // namespace com::qarn::sdk
