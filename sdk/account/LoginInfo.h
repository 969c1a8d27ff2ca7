#pragma once
// The login reply of the account server, which is also the stored login: the account's
// kind, id and session token, with its users and bound external accounts.
#include <optional>
#include <string>
#include <vector>

#include "sdk/account/AccountType.h"
#include "sdk/core/SerializeBase.h"
#include "sdk/web/ResultInfo.h"

namespace com::qarn::sdk {

class UserInfo : public Record<UserInfo> {
 public:
  static constexpr const char* TypeName = "UserInfo";

  int idd = 0;
  std::string phone_number;
  std::string account_number;
  std::string email;
  std::string user_name;
  std::string first_name;
  std::string last_name;
  std::string user_type;
  std::string user_status;
  std::string last_login;
  std::string create_time;
  bool has_markteing = false;

  template <class Self, class V>
  static void Members(Self& self, V& visit) {
    visit("idd", self.idd);
    visit("phone_number", self.phone_number);
    visit("account_number", self.account_number);
    visit("email", self.email);
    visit("user_name", self.user_name);
    visit("first_name", self.first_name);
    visit("last_name", self.last_name);
    visit("user_type", self.user_type);
    visit("user_status", self.user_status);
    visit("last_login", self.last_login);
    visit("create_time", self.create_time);
    visit("has_markteing", self.has_markteing);
  }
};

class SocialInfo : public Record<SocialInfo> {
 public:
  static constexpr const char* TypeName = "SocialInfo";

  std::string social_type;
  std::string open_id;
  std::string social_email;

  void SetInfo(std::string type, std::string openid, std::string email) {
    social_type = std::move(type);
    open_id = std::move(openid);
    social_email = std::move(email);
  }
  void SetInfo(AccountType type, std::string openid, std::string email) {
    SetInfo(__InternalInfoAttribute::GetInfo(type), std::move(openid), std::move(email));
  }

  template <class Self, class V>
  static void Members(Self& self, V& visit) {
    visit("social_type", self.social_type);
    visit("open_id", self.open_id);
    visit("social_email", self.social_email);
  }
};

class AccountInfo : public Record<AccountInfo> {
 public:
  static constexpr const char* TypeName = "AccountInfo";

  std::optional<std::vector<UserInfo>> user_list;
  std::optional<std::vector<SocialInfo>> user_social_list;

  template <class Self, class V>
  static void Members(Self& self, V& visit) {
    visit("user_list", self.user_list);
    visit("user_social_list", self.user_social_list);
  }
};

class LoginInfo : public Record<LoginInfo, ResultInfo> {
 public:
  static constexpr const char* TypeName = "LoginInfo";

  int account_type = -1;
  std::string game_open_id;
  std::string access_token;
  std::optional<AccountInfo> data;

  // A kind of account (0 or more), an open id and a token.
  bool IsValid() const { return account_type >= 0 && !game_open_id.empty() && !access_token.empty(); }

  // The first user, or nullptr.
  const UserInfo* GetUserInfo() const;
  UserInfo* GetUserInfo();
  // The first bound external account of that wire name (or kind), or nullptr.
  const SocialInfo* GetSocialInfo(const std::string& type) const;
  SocialInfo* GetSocialInfo(const std::string& type);
  const SocialInfo* GetSocialInfo(AccountType type) const;
  SocialInfo* GetSocialInfo(AccountType type);

  bool IsBindSocial(AccountType type) const { return GetSocialInfo(type) != nullptr; }
  bool IsBindEmail() const;
  bool IsBindPhone() const;

  // Records a newly bound external account: updates the one of that kind, or appends it.
  void UpdateSocialInfo(AccountType type, const std::string& openid, const std::string& email);

  template <class Self, class V>
  static void Members(Self& self, V& visit) {
    visit("account_type", self.account_type);
    visit("game_open_id", self.game_open_id, SecretivableAttribute{});
    visit("access_token", self.access_token, SecretivableAttribute{.always = true});
    visit("data", self.data);
  }
};

}  // namespace com::qarn::sdk
