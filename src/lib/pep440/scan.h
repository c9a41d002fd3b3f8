// A cursor over the ASCII grammar of PEP 440 versions and specifiers.
#pragma once

#include <optional>
#include <string_view>

#include "lib/pep440/pep440.h"

namespace tessan::pep440 {

/// White space as Python's `str.strip()` and `\s` see it: Unicode
/// White_Space plus the information separators U+001C..U+001F.
bool is_python_space(char32_t cp);
// Strips Python white space from both ends, decoding UTF-8 on each side so that multi-byte spaces
// such as U+3000 are removed too; inner white space is kept.
std::string_view trim_python_space(std::string_view text);

// Holds a view of the text and a byte position into it. `peek*`, `is_*_at` and `alnum_run_length`
// only look, and `accept*` moves only when it matches. Callers that try a longer shape save `pos`
// and restore it on failure.
struct Cursor {
  std::string_view text;
  size_t pos = 0;

  bool at_end() const { return pos >= text.size(); }
  // Returns '\0' past the end, so callers can compare the result without a bounds check of their
  // own.
  char peek() const { return at_end() ? '\0' : text[pos]; }
  char peek_lower() const {
    const char c = peek();
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  }
  bool is_digit_at(size_t i) const { return i < text.size() && text[i] >= '0' && text[i] <= '9'; }
  bool is_alnum_at(size_t i) const {
    if (i >= text.size()) return false;
    const char c = text[i];
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  }
  bool at_separator() const { return peek() == '.' || peek() == '_' || peek() == '-'; }

  bool accept(char c) {
    if (peek() != c) return false;
    ++pos;
    return true;
  }
  bool accept_separator() {
    if (!at_separator()) return false;
    ++pos;
    return true;
  }
  /// `word` (lower-case ASCII) at the cursor, in any case.
  bool accept_word(std::string_view word) {
    // Checks the length first so that `text[pos + i]` below stays inside the view.
    if (text.size() - pos < word.size()) return false;
    for (size_t i = 0; i < word.size(); ++i) {
      char c = text[pos + i];
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      if (c != word[i]) return false;
    }
    pos += word.size();
    return true;
  }
  std::optional<Number> digits() {
    const size_t start = pos;
    while (is_digit_at(pos)) ++pos;
    if (pos == start) return std::nullopt;
    // The run is normalised by `from_digits`, so "007" gives the same number as "7".
    return Number::from_digits(text.substr(start, pos - start));
  }
  // Measures without moving, so `local_label` can look past a separator before committing to it.
  size_t alnum_run_length() const {
    size_t i = pos;
    while (is_alnum_at(i)) ++i;
    return i - pos;
  }
  std::string_view alnum_run() {
    const size_t n = alnum_run_length();
    const std::string_view run = text.substr(pos, n);
    pos += n;
    return run;
  }
};

}  // namespace tessan::pep440
