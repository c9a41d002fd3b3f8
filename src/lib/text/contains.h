// Substring searches for the quick checks that skip whole files. Most texts
// do not hold the word, so the whole text is read: sixteen positions are
// tested at once for the word's first byte there and its last byte where
// the word would end, and only a position where both match is compared in
// full. The C library's memmem steps over a text by a shift table, a few
// bytes at a time; `std::string_view::find` stops at every occurrence of
// the first byte (an "e" for "environ").
#pragma once

#include <cstddef>
#include <string_view>

namespace tessan::text {

/// Where `word` (not empty) first occurs in `text` at or after `from`, or
/// npos: for searches that step from one occurrence to the next.
size_t find(std::string_view text, std::string_view word, size_t from = 0);

/// Whether `word` (not empty) occurs in `text`.
inline bool contains(std::string_view text, std::string_view word) { return find(text, word) != std::string_view::npos; }

}  // namespace tessan::text
