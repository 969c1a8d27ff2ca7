#pragma once
// UTF-8 text and its UTF-16 code units (the "characters" of the phone's managed runtime).
// Invalid input never fails: each ill-formed sequence (maximal subpart, as the Unicode
// standard recommends) or lone surrogate becomes U+FFFD.
#include <string>
#include <string_view>

namespace engine::utf8 {

bool IsValid(std::string_view text);
// The text with every ill-formed sequence replaced by U+FFFD; valid text is unchanged.
std::string Sanitize(std::string_view text);

std::u16string ToUtf16(std::string_view text);
std::string FromUtf16(std::u16string_view units);

}  // namespace engine::utf8
