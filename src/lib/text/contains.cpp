#include "lib/text/contains.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace tessan::text {

namespace {

typedef unsigned char Block __attribute__((vector_size(16)));
constexpr size_t kBlock = sizeof(Block);
/// Lane order in the two 64-bit halves of a block is byte order only on
/// little-endian machines; elsewhere the searches fall back to the plain
/// loop of the standard library.
constexpr bool kBlocks = std::endian::native == std::endian::little;

Block load(const char* at) {
  Block block;
  std::memcpy(&block, at, kBlock);
  return block;
}

Block splat(char c) { return Block{} + static_cast<unsigned char>(c); }

/// One bit (the lowest of its byte) per lane where `first` holds the word's
/// first byte and `last` its last byte; lanes 0-7 in `low`, 8-15 in `high`.
struct Candidates {
  uint64_t low;
  uint64_t high;
  bool any() const { return (low | high) != 0; }
};

Candidates candidates(Block first, Block last, Block want_first, Block want_last) {
  const auto both = (first == want_first) & (last == want_last);
  uint64_t halves[2];
  std::memcpy(halves, &both, sizeof halves);
  constexpr uint64_t kLaneBits = 0x0101010101010101ULL;
  return {halves[0] & kLaneBits, halves[1] & kLaneBits};
}

/// Whether the word's middle matches at `at` (its first and last bytes are
/// known to).
bool middle_matches(const char* at, std::string_view word) {
  return word.size() <= 2 || std::memcmp(at + 1, word.data() + 1, word.size() - 2) == 0;
}

/// The first candidate lane where the whole word matches, or kBlock.
size_t first_match(Candidates hits, const char* block, std::string_view word) {
  for (uint64_t bits = hits.low; bits != 0; bits &= bits - 1) {
    const size_t lane = static_cast<size_t>(std::countr_zero(bits)) / 8;
    if (middle_matches(block + lane, word)) return lane;
  }
  for (uint64_t bits = hits.high; bits != 0; bits &= bits - 1) {
    const size_t lane = 8 + static_cast<size_t>(std::countr_zero(bits)) / 8;
    if (middle_matches(block + lane, word)) return lane;
  }
  return kBlock;
}

}  // namespace

size_t find(std::string_view text, std::string_view word, size_t from) {
  constexpr size_t npos = std::string_view::npos;
  if (from >= text.size() || word.size() > text.size() - from) return npos;
  if (word.size() == 1) return text.find(word.front(), from);
  size_t at = from;
  if constexpr (kBlocks) {
    const char* s = text.data();
    const Block first = splat(word.front());
    const Block last = splat(word.back());
    const size_t reach = word.size() - 1 + kBlock;  // bytes a block's two loads span
    for (; at + reach <= text.size(); at += kBlock) {
      const Candidates hits = candidates(load(s + at), load(s + at + word.size() - 1), first, last);
      if (!hits.any()) continue;
      const size_t lane = first_match(hits, s + at, word);
      if (lane != kBlock) return at + lane;
    }
  }
  // Fewer bytes are left than one block spans, or blocks are not used here.
  return text.find(word, at);
}

}  // namespace tessan::text
