// Substring tests for the quick checks that skip whole files: most texts do
// not hold the word, so the whole text is searched, and `find` of a view
// stops at every occurrence of the word's first byte (an "e" for "environ")
// where the C library's memmem does not.
#pragma once

#include <string.h>

#include <cstddef>
#include <string_view>

namespace tessan::text {

/// Whether `word` (not empty) occurs in `text`.
/// Where `word` (not empty) first occurs in `text` at or after `from`, or
/// npos: for searches that step from one occurrence to the next.
inline size_t find(std::string_view text, std::string_view word, size_t from = 0) {
  if (from >= text.size()) return std::string_view::npos;
  const void* at = ::memmem(text.data() + from, text.size() - from, word.data(), word.size());
  return at == nullptr ? std::string_view::npos : static_cast<size_t>(static_cast<const char*>(at) - text.data());
}

/// Whether `word` (not empty) occurs in `text`.
inline bool contains(std::string_view text, std::string_view word) { return find(text, word) != std::string_view::npos; }

}  // namespace tessan::text
