#pragma once
// Checked numbers for command-line flags: a value is taken only when the whole text is a plain
// decimal number inside the flag's range. Errors are one line that names the flag and the
// accepted range, e.g. `--dt: "nan" is not a number (accepted: 0.0001 to 1)`.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace stepfight {

// A whole number in [min, max]: digits with an optional leading '-' (no hex, no spaces, no
// fraction). Returns none and sets `error` otherwise.
[[nodiscard]] std::optional<std::int64_t> ParseIntFlag(std::string_view flag, std::string_view text, std::int64_t min,
                                         std::int64_t max, std::string& error);

// A finite decimal number in [min, max] ("0.5", "5e-3"); "nan", "inf", hex and values that
// overflow or underflow are refused. Returns none and sets `error` otherwise.
[[nodiscard]] std::optional<double> ParseRealFlag(std::string_view flag, std::string_view text, double min, double max,
                                    std::string& error);

// A number as the range part of the messages shows it: shortest form, never hundreds of digits.
std::string ShowNumber(double value);

}  // namespace stepfight
