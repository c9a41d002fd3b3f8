// Substring tests for the quick checks that skip whole files: most texts do
// not hold the word, so the whole text is searched, and `find` of a view
// stops at every occurrence of the word's first byte (an "e" for "environ")
// where the C library's memmem does not.
#pragma once

#include <string.h>

#include <string_view>

namespace tessan::text {

/// Whether `word` (not empty) occurs in `text`.
inline bool contains(std::string_view text, std::string_view word) {
  return ::memmem(text.data(), text.size(), word.data(), word.size()) != nullptr;
}

}  // namespace tessan::text
