#pragma once
// The account server's calls: each member's record carries its path (content) and the
// kind of its reply (code 1: a login reply, 0: a plain result). `Location` is the
// geolocation service, whose absolute address is a setting (QarnConfig::LocationUrl).
#include <span>

#include "sdk/core/InfoAttribute.h"

namespace com::qarn::sdk {

enum class WebAPI {
  Init = 0,
  RegistByEmail = 1,
  RegistByPhone = 2,
  VerifyMail = 3,
  VerifyPhone = 4,
  VerifyMailValid = 5,
  VerifyPhoneValid = 6,
  Login = 7,
  Bind = 8,
  LoginAuth = 9,
  ResetPassword = 10,
  FindBackPassword = 11,
  Logout = 12,
  Delete = 13,
  CheckUseable = 14,
  Location = 15,
};

inline constexpr EnumMember<WebAPI> kWebAPIMembers[] = {
    {WebAPI::Init, "Init", InfoAttribute("api/initpros", 0)},
    {WebAPI::RegistByEmail, "RegistByEmail", InfoAttribute("api/registerByEmail", 1)},
    {WebAPI::RegistByPhone, "RegistByPhone", InfoAttribute("api/registerByMobile", 1)},
    {WebAPI::VerifyMail, "VerifyMail", InfoAttribute("email/api/sendVerifyMail", 0)},
    {WebAPI::VerifyPhone, "VerifyPhone", InfoAttribute("mobile/api/sendMsg", 0)},
    {WebAPI::VerifyMailValid, "VerifyMailValid", InfoAttribute("api/verifyMailCode", 0)},
    {WebAPI::VerifyPhoneValid, "VerifyPhoneValid", InfoAttribute("api/verifyMobileCode", 0)},
    {WebAPI::Login, "Login", InfoAttribute("api/login", 1)},
    {WebAPI::Bind, "Bind", InfoAttribute("api/bindAccount", 0)},
    {WebAPI::LoginAuth, "LoginAuth", InfoAttribute("api/loginAuth", 1)},
    {WebAPI::ResetPassword, "ResetPassword", InfoAttribute("api/resetPwd", 0)},
    {WebAPI::FindBackPassword, "FindBackPassword", InfoAttribute("api/findBackPassword", 0)},
    {WebAPI::Logout, "Logout", InfoAttribute("api/logout", 0)},
    {WebAPI::Delete, "Delete", InfoAttribute("api/delUser", 0)},
    {WebAPI::CheckUseable, "CheckUseable", InfoAttribute("api/checkAccountUnique", 0)},
    {WebAPI::Location, "Location", InfoAttribute(0)},
};

constexpr std::span<const EnumMember<WebAPI>> InfoRecords(WebAPI) { return kWebAPIMembers; }

}  // namespace com::qarn::sdk
