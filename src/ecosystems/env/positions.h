// Spans of reads in source files: lines and character columns of byte
// offsets in constant time per offset, so that a file of one very long
// line with many reads stays linear.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "model/records.h"

namespace tessan::ecosystems::env {

class SpanIndex {
 public:
  /// Lines end at "\n", "\r\n" or a lone "\r"; a byte-order mark at the
  /// very start is not counted as a column. The index keeps a view of
  /// `text`, which must outlive it. It is built on the first `span`: most
  /// searched files hold no read at all. One index serves one thread.
  explicit SpanIndex(std::string_view text) : text_(text) {}
  /// The span of the byte range [begin, end) (1-based lines and columns;
  /// the end column is just after the last character).
  model::Span span(uint32_t begin, uint32_t end) const;

 private:
  struct Position {
    uint32_t line;
    uint32_t column;
  };
  void build() const;
  Position position(uint32_t offset) const;
  /// Characters (bytes that are no UTF-8 continuation byte) in [0, offset).
  uint32_t chars_before(uint32_t offset) const;

  static constexpr uint32_t kBlock = 64;
  std::string_view text_;
  mutable bool built_ = false;
  mutable std::vector<uint32_t> line_starts_;
  mutable std::vector<uint32_t> block_chars_;  ///< chars_before(i * kBlock)
};

}  // namespace tessan::ecosystems::env
