#include "ecosystems/env/positions.h"

#include <algorithm>

namespace tessan::ecosystems::env {

namespace {

bool starts_char(char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }

}  // namespace

void SpanIndex::build() const {
  built_ = true;
  const std::string_view text = text_;
  line_starts_.push_back(0);
  uint32_t chars = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (i % kBlock == 0) block_chars_.push_back(chars);
    const char c = text[i];
    chars += starts_char(c) ? 1 : 0;
    if (c == '\n') {
      line_starts_.push_back(static_cast<uint32_t>(i + 1));
    } else if (c == '\r' && !(i + 1 < text.size() && text[i + 1] == '\n')) {
      line_starts_.push_back(static_cast<uint32_t>(i + 1));
    }
  }
  block_chars_.push_back(chars);
}

uint32_t SpanIndex::chars_before(uint32_t offset) const {
  const uint32_t block = offset / kBlock;
  uint32_t chars = block_chars_[block];
  for (uint32_t i = block * kBlock; i < offset; ++i) chars += starts_char(text_[i]) ? 1 : 0;
  return chars;
}

SpanIndex::Position SpanIndex::position(uint32_t offset) const {
  offset = std::min<uint32_t>(offset, static_cast<uint32_t>(text_.size()));
  const auto it = std::upper_bound(line_starts_.begin(), line_starts_.end(), offset);
  const auto line = static_cast<uint32_t>(it - line_starts_.begin());  // 1-based
  uint32_t start = line_starts_[line - 1];
  if (start == 0 && text_.starts_with("\xEF\xBB\xBF")) start = std::min<uint32_t>(3, offset);
  // An offset inside a character counts as that character.
  while (offset > start && offset < text_.size() && !starts_char(text_[offset])) --offset;
  return Position{line, chars_before(offset) - chars_before(start) + 1};
}

model::Span SpanIndex::span(uint32_t begin, uint32_t end) const {
  if (!built_) build();
  const Position a = position(begin);
  const Position b = position(end);
  return model::Span{a.line, a.column, b.line, b.column};
}

}  // namespace tessan::ecosystems::env
