#include "lib/pysyntax/line_index.h"

#include <algorithm>

namespace tessan::pysyntax {

LineIndex::LineIndex(std::string_view text) : text_(text) {
  line_starts_.push_back(0);
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\n') {
      line_starts_.push_back(static_cast<uint32_t>(i + 1));
    } else if (c == '\r') {
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
      line_starts_.push_back(static_cast<uint32_t>(i + 1));
    }
  }
}

Position LineIndex::position(uint32_t offset) const {
  offset = std::min<uint32_t>(offset, static_cast<uint32_t>(text_.size()));
  const auto it = std::upper_bound(line_starts_.begin(), line_starts_.end(), offset);
  const size_t line = static_cast<size_t>(it - line_starts_.begin());  // 1-based
  uint32_t start = line_starts_[line - 1];
  if (start == 0 && text_.substr(0, 3) == "\xEF\xBB\xBF") start = std::min<uint32_t>(3, offset);
  // Back up to the first byte of the character `offset` falls in, then
  // count the characters before it (every byte that is not a UTF-8
  // continuation byte starts one).
  while (offset > start && offset < text_.size() && (static_cast<unsigned char>(text_[offset]) & 0xC0) == 0x80) --offset;
  uint32_t column = 1;
  for (uint32_t i = start; i < offset; ++i) {
    if ((static_cast<unsigned char>(text_[i]) & 0xC0) != 0x80) ++column;
  }
  return Position{static_cast<uint32_t>(line), column};
}

}  // namespace tessan::pysyntax
