#pragma once
// The framework's logging front over the engine log. Safe to call from any thread.
#include <string_view>

namespace Orvex::Extends {

class LoggerOut {
 public:
  // Logs "Error:" followed by `msg` at error level.
  static void Error(std::string_view msg);
  // Logs `msg` at info level.
  static void Info(std::string_view msg);
  // Returns `isTrue`; logs nothing.
  static bool Assert(bool isTrue, std::string_view msg);
};

}  // namespace Orvex::Extends
