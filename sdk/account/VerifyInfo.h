#pragma once
// The countdown of the last verification code sent (in memory only).
#include "sdk/account/AccountType.h"

namespace com::qarn::sdk {

class VerifyInfo {
 public:
  AccountType account_type = AccountType::Guest;
  // Local-clock seconds (ClientHelper::GetSeconds) at which the countdown ends.
  double end_time = 0.0;

  void SetInfo(AccountType type, int seconds);
  void Clear() { account_type = AccountType::None; }
  // Whole seconds left for `type` (truncated toward zero, negative once passed); 0 for
  // any other kind than the held one.
  int GetVerifyRemainSeconds(AccountType type) const;
};

}  // namespace com::qarn::sdk
