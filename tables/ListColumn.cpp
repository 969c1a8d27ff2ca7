/*
 * Cuts comma-separated text into views without copying it, and turns one piece into an int. The
 * views are valid only while the caller's text lives.
 */
#include "tables/ListColumn.h"

#include <charconv>

namespace LocalModels {

std::vector<std::string_view> SplitList(std::string_view text) {
  std::vector<std::string_view> out;
  if (text.empty()) return out;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = text.find(',', start);
    // Empty pieces are kept: "1,,2" gives three pieces and "1," gives two.
    out.push_back(text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return out;
}

bool ParseListId(std::string_view piece, int& out) {
  while (!piece.empty() && (piece.front() == ' ' || piece.front() == '\t')) piece.remove_prefix(1);
  while (!piece.empty() && (piece.back() == ' ' || piece.back() == '\t')) piece.remove_suffix(1);
  if (piece.empty()) return false;
  const char* end = piece.data() + piece.size();
  auto [p, ec] = std::from_chars(piece.data(), end, out);
  // Requiring p to reach end rejects "12x"; a number too large for int fails through ec.
  return ec == std::errc() && p == end;
}

}  // namespace LocalModels
