/*
 * Treats exactly one code, 0, as success, so negative codes count as errors too.
 */
#include "framework/Net/ErrorCode.h"

#include <string>

#include "framework/Extends/LoggerOut.h"

namespace Orvex::Net {

bool ErrorCode::Check(std::int32_t code) {
  if (code == Suc) return true;
  Extends::LoggerOut::Error("error code = " + std::to_string(code));
  return false;
}

}  // namespace Orvex::Net
