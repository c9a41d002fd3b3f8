// Which of a few fixed words occur in a text, found in one pass over it.
// The quick checks that skip whole files ask for several words at a time;
// most texts hold none of them, so each separate search would read the whole
// text once per word. Here every position is tested against a table of the
// words' first two bytes (one load and one bit test for the positions that
// start no word) and only the candidates are compared in full.
#pragma once

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

namespace tessan::text {

class WordSearch {
 public:
  /// At most 64 words (later ones are ignored), kept as views: string
  /// literals, or text that outlives the search. Empty words are never
  /// reported. The word at index i is bit i of every answer.
  WordSearch(std::initializer_list<std::string_view> words);

  /// The words that occur in `text` (bit i for word i), as substrings
  /// anywhere; the search stops once every word has been seen.
  uint64_t occurring(std::string_view text) const;

  /// Bit i when `text` holds word i.
  static bool has(uint64_t found, size_t i) { return (found >> i) & 1; }

 private:
  static size_t pair_of(unsigned char a, unsigned char b) { return a | (size_t{b} << 8); }

  std::vector<std::string_view> words_;
  uint64_t all_ = 0;
  uint64_t single_bytes_ = 0;        ///< words of one byte, searched on their own
  std::bitset<65536> starts_;        ///< the first two bytes of some word
  std::array<uint64_t, 256> by_first_{};  ///< the words that start with a byte
};

}  // namespace tessan::text
