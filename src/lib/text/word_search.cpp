/*
 * Searches for up to 64 words in one pass. The constructor builds a 64K-bit table of the first two
 * bytes of every word of two or more bytes, plus a mask per first byte. occurring tests one-byte
 * words with memchr, then walks the text once and compares in full only the words whose start
 * matches.
 */
#include "lib/text/word_search.h"

#include <bit>
#include <cstring>

namespace tessan::text {

WordSearch::WordSearch(std::initializer_list<std::string_view> words) : words_(words) {
  if (words_.size() > 64) words_.resize(64);
  for (size_t i = 0; i < words_.size(); ++i) {
    const std::string_view word = words_[i];
    const uint64_t bit = uint64_t{1} << i;
    if (word.empty()) continue;
    all_ |= bit;
    if (word.size() == 1) {
      single_bytes_ |= bit;
      continue;
    }
    const auto first = static_cast<unsigned char>(word[0]);
    // pair_of puts the first byte in the low half of a 16-bit index: "ab" sets bit 0x6261.
    starts_.set(pair_of(first, static_cast<unsigned char>(word[1])));
    by_first_[first] |= bit;
  }
}

uint64_t WordSearch::occurring(std::string_view text) const {
  uint64_t found = 0;
  for (uint64_t rest = single_bytes_; rest != 0; rest &= rest - 1) {
    const std::string_view word = words_[static_cast<size_t>(std::countr_zero(rest))];
    // `rest & -rest` keeps the lowest set bit, which is this word's own bit.
    if (std::memchr(text.data(), word[0], text.size()) != nullptr) found |= rest & -rest;
  }
  // Skips the scan when the one-byte words already account for every word; this also covers a list
  // with no non-empty word, where both masks are 0.
  if (found == all_) return found;
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  for (size_t i = 0; i + 1 < n; ++i) {
    if (!starts_.test(pair_of(bytes[i], bytes[i + 1]))) continue;
    for (uint64_t candidates = by_first_[bytes[i]] & ~found; candidates != 0; candidates &= candidates - 1) {
      const std::string_view word = words_[static_cast<size_t>(std::countr_zero(candidates))];
      if (word.size() <= n - i && std::memcmp(bytes + i, word.data(), word.size()) == 0) {
        found |= candidates & -candidates;
      }
    }
    if (found == all_) break;
  }
  return found;
}

}  // namespace tessan::text
