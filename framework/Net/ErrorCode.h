#pragma once
// Result codes of server replies.
#include <cstdint>

namespace Orvex::Net {

class ErrorCode {
 public:
  static constexpr std::int32_t Suc = 0;
  // True for Suc; otherwise logs "error code = <code>" as an error and returns false.
  static bool Check(std::int32_t code);
};

}  // namespace Orvex::Net
