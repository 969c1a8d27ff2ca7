/*
 * Puts "Error:" before error messages and passes info messages unchanged to the engine log, while
 * Assert merely hands back its condition.
 */
#include "framework/Extends/LoggerOut.h"

#include <string>

#include "engine/core/Log.h"

namespace Orvex::Extends {

void LoggerOut::Error(std::string_view msg) {
  std::string line = "Error:";
  line += msg;
  engine::log::Error(line);
}

void LoggerOut::Info(std::string_view msg) { engine::log::Info(msg); }

bool LoggerOut::Assert(bool isTrue, std::string_view /*msg*/) { return isTrue; }

}  // namespace Orvex::Extends
