#pragma once
// CLI11 glue for the checked flags of app/Flags.h (include it from app/main.cpp only: CLI11
// is costly to compile). A bad value throws FlagError, which main prints as one line.
#include <CLI/CLI.hpp>

#include <iostream>
#include <stdexcept>
#include <string>
#include <type_traits>

#include "app/Flags.h"

namespace stepfight {

struct FlagError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Adds `name` to `app`, storing into `value` only a number inside [min, max].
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
          auto v = ParseRealFlag(flag, text, static_cast<double>(min), static_cast<double>(max), error);
          if (!v) throw FlagError(error);
          value = static_cast<T>(*v);
        }
      },
      help + " (" + ShowNumber(static_cast<double>(min)) + " to " + ShowNumber(static_cast<double>(max)) + ")");
  option->default_str(std::to_string(value));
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
