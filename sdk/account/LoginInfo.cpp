/*
 * Looks up and edits the users and bound external accounts inside a login reply, where the data
 * part and either list may be absent. The lookups return pointers into the held vectors, so
 * appending through UpdateSocialInfo can leave SocialInfo pointers taken earlier dangling.
 */
#include "sdk/account/LoginInfo.h"

namespace com::qarn::sdk {

const UserInfo* LoginInfo::GetUserInfo() const {
  if (!data || !data->user_list || data->user_list->empty()) return nullptr;
  return &data->user_list->front();
}

UserInfo* LoginInfo::GetUserInfo() {
  // Casting const away is allowed because this overload runs on a non-const object; both overloads
  // thus share one lookup.
  return const_cast<UserInfo*>(static_cast<const LoginInfo&>(*this).GetUserInfo());
}

const SocialInfo* LoginInfo::GetSocialInfo(const std::string& type) const {
  if (!data || !data->user_social_list) return nullptr;
  for (const SocialInfo& social : *data->user_social_list) {
    if (social.social_type == type) return &social;
  }
  return nullptr;
}

SocialInfo* LoginInfo::GetSocialInfo(const std::string& type) {
  return const_cast<SocialInfo*>(static_cast<const LoginInfo&>(*this).GetSocialInfo(type));
}

const SocialInfo* LoginInfo::GetSocialInfo(AccountType type) const {
  return GetSocialInfo(__InternalInfoAttribute::GetInfo(type));
}

SocialInfo* LoginInfo::GetSocialInfo(AccountType type) {
  return GetSocialInfo(__InternalInfoAttribute::GetInfo(type));
}

bool LoginInfo::IsBindEmail() const {
  const UserInfo* user = GetUserInfo();
  return user && !user->email.empty();
}

bool LoginInfo::IsBindPhone() const {
  const UserInfo* user = GetUserInfo();
  return user && !user->phone_number.empty();
}

void LoginInfo::UpdateSocialInfo(AccountType type, const std::string& openid, const std::string& email) {
  // A login without data gets an empty one first, since the append below dereferences it. A second
  // call for the same type finds the entry and overwrites it.
  if (!data) data.emplace();
  if (SocialInfo* social = GetSocialInfo(type)) {
    social->SetInfo(type, openid, email);
    return;
  }
  SocialInfo social;
  social.SetInfo(type, openid, email);
  if (!data->user_social_list) data->user_social_list.emplace();
  data->user_social_list->push_back(std::move(social));
}

}  // namespace com::qarn::sdk
