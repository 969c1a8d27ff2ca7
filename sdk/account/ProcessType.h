#pragma once
// What a pending verification code or external login is for.
namespace com::qarn::sdk {

enum class ProcessType { None = 0, Regist = 1, Login = 2, Bind = 3, FindBack = 4 };

}  // namespace com::qarn::sdk
