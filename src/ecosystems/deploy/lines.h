// The line-oriented formats (Procfile, uwsgi.ini) read line by line.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string_view>

namespace tessan::ecosystems::deploy {

/// `s` without surrounding blanks and a carriage return.
inline std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

/// Calls `visit(line, number)` with each trimmed line and its 1-based
/// number until it returns false.
template <class Visit>
void for_each_line(std::string_view text, Visit visit) {
  uint32_t number = 0;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = std::min(text.find('\n', start), text.size());
    if (!visit(trimmed(text.substr(start, end - start)), ++number)) return;
    start = end + 1;
  }
}

}  // namespace tessan::ecosystems::deploy
