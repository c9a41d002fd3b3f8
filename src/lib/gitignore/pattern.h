// The compiled glob of one gitignore line (wildmatch semantics as git applies
// them to ignore files: `*`, `?` and classes stay within one path component,
// a component made only of `*` that is at least two long spans components).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "lib/gitignore/gitignore.h"

namespace tessan::gitignore {

/// A bracket expression: `[abc]`, `[a-z]`, `[!x]`, `[^x]`, `[[:alpha:]]`.
struct CharClass {
  struct Range {
    char32_t lo;
    char32_t hi;
  };
  std::vector<Range> ranges;
  uint32_t posix_classes = 0;  ///< bit set over kPosixClassNames
  bool negated = false;
  /// `contains` of every ASCII character, one bit each, set by `settle`.
  uint64_t ascii[2] = {0, 0};
  bool contains(char32_t c) const {
    return c < 0x80 ? (ascii[c >> 6] >> (c & 63)) & 1u : contains_slowly(c);
  }
  /// Fills `ascii` once the members are all in.
  void settle();

 private:
  bool contains_slowly(char32_t c) const;
};

/// One element of a path-component glob.
struct Token {
  enum class Kind : uint8_t { literal, any_char, star, char_class };
  Kind kind = Kind::literal;
  std::string literal;  ///< for `literal`
  CharClass char_class;  ///< for `char_class`
};

/// A glob over one path component, or `**` spanning any number of them.
struct Segment {
  bool any_components = false;  ///< `**` standing alone
  std::vector<Token> tokens;
  bool matches(std::string_view component) const;
  /// The whole text, when the segment is a plain literal.
  std::optional<std::string_view> literal() const;
};

class Pattern {
 public:
  /// Compiles the pattern part of a line: no `!` prefix, no trailing `/`,
  /// trailing spaces already handled. The error text on failure.
  static std::variant<Pattern, std::string> compile(std::string_view glob);

  /// `path` is relative to the ignore file's directory, without leading or
  /// trailing `/`.
  bool matches(std::string_view path) const;

  /// True when the pattern holds no `/` and so applies to the last
  /// component of a path at any depth.
  bool basename_only() const { return !anchored_; }
  /// Whether `matches_after` serves this pattern: it spans components
  /// (`**`) and has few enough segments for one state word.
  bool incremental() const { return has_any_components_ && segments_.size() < 64; }
  /// Incremental matching of an incremental pattern along a path, one
  /// component at a time: a state is the set of segments reached (bit i:
  /// the first i segments consumed the components so far), so matching
  /// every prefix of a path costs one step per component instead of one
  /// match per prefix.
  uint64_t start_state() const;
  uint64_t step(uint64_t state, std::string_view component) const;
  /// Whether the path whose leading components gave `state`, followed by
  /// the component `name`, matches.
  bool matches_after(uint64_t state, std::string_view name) const {
    return (step(state, name) >> segments_.size()) & 1u;
  }

  /// For an anchored pattern whose last segment is a plain literal: that
  /// literal, the only last component a matching path can have.
  std::optional<std::string_view> last_component() const;
  /// For an anchored pattern whose first segment is a plain literal: that
  /// literal, the only first component a matching path can have.
  std::optional<std::string_view> first_component() const;

  /// For a basename-only plain literal (`node_modules`): that name.
  std::optional<std::string_view> literal_name() const;
  /// For a basename-only `*.ext` with a plain `.ext` holding one dot: ".ext".
  std::optional<std::string_view> extension() const;
  /// For a basename-only pattern, the facts a matching name has; for any
  /// other, a filter that admits everything.
  NameFilter name_filter() const;

 private:
  bool matches_segments(std::string_view path) const;
  uint64_t closure(uint64_t state) const;
  std::vector<Segment> segments_;
  bool anchored_ = false;
  bool has_any_components_ = false;
};

}  // namespace tessan::gitignore
