// Byte offsets to lines and character columns.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace tessan::pysyntax {

/// A 1-based line and 1-based column; the column counts characters
/// (Unicode scalar values) from the start of the line.
struct Position {
  uint32_t line = 1;
  uint32_t column = 1;
};

/// Maps byte offsets of one text to positions. Lines end at "\n", "\r\n" or
/// a lone "\r", as Python reads source. A byte-order mark at the very start
/// of the text is not counted as a column. The index keeps a view of the
/// text, which must outlive it.
class LineIndex {
 public:
  explicit LineIndex(std::string_view text);

  /// The position of byte `offset` (clamped to the text length). An offset
  /// inside a multi-byte character gives that character's column, and an
  /// offset between "\r" and "\n" the column after the "\r".
  Position position(uint32_t offset) const;

  size_t line_count() const { return line_starts_.size(); }

 private:
  std::string_view text_;
  std::vector<uint32_t> line_starts_;
};

}  // namespace tessan::pysyntax
