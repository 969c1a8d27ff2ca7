/*
 * Stores a code's lifetime as an absolute deadline on the ClientHelper clock and works out the
 * rest on each query, so no timer has to run.
 */
#include "sdk/account/VerifyInfo.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "sdk/core/ClientHelper.h"

namespace com::qarn::sdk {

void VerifyInfo::SetInfo(AccountType type, int seconds) {
  account_type = type;
  end_time = ClientHelper::GetSeconds() + seconds;
}

int VerifyInfo::GetVerifyRemainSeconds(AccountType type) const {
  if (type != account_type) return 0;
  const double remain = std::trunc(end_time - ClientHelper::GetSeconds());
  // Casting NaN to int is undefined, and so is an out-of-range double, hence the clamp.
  if (!std::isfinite(remain)) return 0;
  return static_cast<int>(std::clamp(remain, static_cast<double>(std::numeric_limits<int>::min()),
                                     static_cast<double>(std::numeric_limits<int>::max())));
}

}  // namespace com::qarn::sdk
