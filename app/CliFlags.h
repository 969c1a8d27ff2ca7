#pragma once
// CLI11 glue for the checked flags of app/Flags.h (include it from app/main.cpp only: CLI11
// is costly to compile). A bad value throws FlagError, which main prints as one line.
#include <CLI/CLI.hpp>

#include <cstdlib>
#include <iostream>
#include <stdexcept>
#include <string>
#include <type_traits>

#include "app/Flags.h"

namespace stepfight {

struct FlagError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A flag's number as its help and its errors write it.
template <class T>
std::string Shown(T value) {
  if constexpr (std::is_integral_v<T>) return std::to_string(value);
  else return ShowNumber(static_cast<double>(value));
}

// Adds `name` to `app`, storing into `value` only a number inside [min, max] (a whole number
// for an integral `value`). Every numeric flag of the program is added this way.
template <class T>
CLI::Option* AddCheckedOption(CLI::App& app, const std::string& name, T& value, T min, T max,
                              const std::string& help) {
  const std::string flag = name.substr(0, name.find(','));
  auto* option = app.add_option_function<std::string>(
      name,
      [&value, flag, min, max](const std::string& text) {
        std::string error;
        if constexpr (std::is_integral_v<T>) {
          auto v = ParseIntFlag(flag, text, static_cast<std::int64_t>(min), static_cast<std::int64_t>(max), error);
          if (!v) throw FlagError(error);
          value = static_cast<T>(*v);
        } else {
          // The range as written: 0.001f itself lies a little above 0.001.
          auto v = ParseRealFlag(flag, text, std::strtod(Shown(min).c_str(), nullptr),
                                 std::strtod(Shown(max).c_str(), nullptr), error);
          if (!v) throw FlagError(error);
          value = static_cast<T>(*v);
        }
      },
      help + " (" + Shown(min) + " to " + Shown(max) + ")");
  // A start value outside the range stands for "not given" (the help says what that means).
  if (value >= min && value <= max) option->default_str(Shown(value));
  option->type_name(std::is_integral_v<T> ? "INT" : "NUMBER");
  return option;
}

// Parses the command line; returns the exit code when the program should stop now (0 after
// --help, 2 after a bad or unknown flag, printed as one line on stderr), or -1 to go on.
inline int ParseCommandLine(CLI::App& app, int argc, char** argv) {
  auto oneLine = [](std::string text) {
    for (char& c : text) c = c == '\n' ? ' ' : c;
    return text;
  };
  try {
    app.parse(argc, argv);
  } catch (const CLI::Success& e) {  // --help and the like
    return app.exit(e);
  } catch (const FlagError& e) {
    std::cerr << "stepfight: " << oneLine(e.what()) << std::endl;
    return 2;
  } catch (const CLI::ParseError& e) {
    std::cerr << "stepfight: " << oneLine(e.what()) << std::endl;
    return 2;
  }
  return -1;
}

}  // namespace stepfight
