/*
 * Builds, on the first span request, two tables over the text: the character count before each
 * 64-byte block and the byte offset where each line starts. position finds a line by binary search
 * in line_starts_ and a column as the difference of two chars_before results, each costing one
 * table lookup plus at most 63 bytes of counting. build is const and fills mutable members, so a
 * const index can still build itself.
 */
#include "ecosystems/env/positions.h"

#include <algorithm>

namespace tessan::ecosystems::env {

namespace {

// Bytes of the form 10xxxxxx continue a character; every other byte, ASCII included, starts one.
bool starts_char(char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }

}  // namespace

void SpanIndex::build() const {
  built_ = true;
  const std::string_view text = text_;
  // Characters counted a block at a time (a loop the compiler widens), and
  // line ends found by memchr where the text has no carriage return.
  block_chars_.reserve(text.size() / kBlock + 2);
  uint32_t chars = 0;
  for (size_t block = 0; block < text.size(); block += kBlock) {
    // Each block's entry is pushed before that block is counted, so entry k covers bytes [0,
    // k*64); the push after the loop covers the whole text, letting chars_before take an offset
    // equal to the size.
    block_chars_.push_back(chars);
    const size_t end = std::min(text.size(), block + kBlock);
    for (size_t i = block; i < end; ++i) chars += starts_char(text[i]) ? 1 : 0;
  }
  block_chars_.push_back(chars);
  line_starts_.push_back(0);
  // With no "\r" anywhere, only "\n" can end a line, so the faster search is enough.
  if (text.find('\r') == std::string_view::npos) {
    for (size_t at = text.find('\n'); at != std::string_view::npos; at = text.find('\n', at + 1)) {
      line_starts_.push_back(static_cast<uint32_t>(at + 1));
    }
    return;
  }
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // A "\r" followed by "\n" does not end a line itself; the "\n" does, so "a\r\nb" has line
    // starts 0 and 3.
    if (c == '\n' || (c == '\r' && !(i + 1 < text.size() && text[i + 1] == '\n'))) {
      line_starts_.push_back(static_cast<uint32_t>(i + 1));
    }
  }
}

uint32_t SpanIndex::chars_before(uint32_t offset) const {
  const uint32_t block = offset / kBlock;
  uint32_t chars = block_chars_[block];
  for (uint32_t i = block * kBlock; i < offset; ++i) chars += starts_char(text_[i]) ? 1 : 0;
  return chars;
}

SpanIndex::Position SpanIndex::position(uint32_t offset) const {
  // Offsets past the end are clamped to the text size.
  offset = std::min<uint32_t>(offset, static_cast<uint32_t>(text_.size()));
  const auto it = std::upper_bound(line_starts_.begin(), line_starts_.end(), offset);
  // upper_bound finds the first line start after offset; since line_starts_[0] is 0, its index is
  // the 1-based line number and at least 1.
  const auto line = static_cast<uint32_t>(it - line_starts_.begin());  // 1-based
  uint32_t start = line_starts_[line - 1];
  // On the first line columns count from after the mark; the min keeps start no later than an
  // offset lying inside the mark.
  if (start == 0 && text_.starts_with("\xEF\xBB\xBF")) start = std::min<uint32_t>(3, offset);
  // An offset inside a character counts as that character.
  while (offset > start && offset < text_.size() && !starts_char(text_[offset])) --offset;
  return Position{line, chars_before(offset) - chars_before(start) + 1};
}

model::Span SpanIndex::span(uint32_t begin, uint32_t end) const {
  // position and chars_before read the tables without checking built_, so span is where building
  // must happen.
  if (!built_) build();
  const Position a = position(begin);
  const Position b = position(end);
  return model::Span{a.line, a.column, b.line, b.column};
}

}  // namespace tessan::ecosystems::env
