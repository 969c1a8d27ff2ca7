#pragma once
// An adapter that logs in through an external service (Facebook and the like) for the
// account manager.
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sdk/account/AccountType.h"

namespace com::qarn::sdk {

// Profile fields an external login hands over ("first_name", "user_name", ...), in order.
using ProfileFields = std::vector<std::pair<std::string, std::string>>;

// The outcome of an external login: kind, success, user id, token, e-mail, profile fields.
// On failure `uid` carries the error code as decimal text and `token` the error message.
using OnLoginResultHandler =
    std::function<void(AccountType type, bool success, const std::string& uid, const std::string& token,
                       const std::string& email, const std::optional<ProfileFields>& fields)>;

class ILoginInterface {
 public:
  virtual ~ILoginInterface() = default;
  virtual AccountType GetAccountType() = 0;
  // Starts the login; the outcome goes to the registered handler.
  virtual void Login() = 0;
  virtual void RegisteOnLoginResult(OnLoginResultHandler handler) = 0;
};

}  // namespace com::qarn::sdk
