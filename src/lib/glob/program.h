// The compiled form of a glob: a small automaton over Unicode scalar values,
// run by a set-of-states simulation (matcher.cpp).
#pragma once

#include <cstdint>
#include <vector>

namespace tessan::glob {

enum class Op : uint8_t {
  literal,        ///< one given character
  any_but_slash,  ///< one character other than `/`
  any,            ///< one character
  char_class,     ///< one character of `classes[x]`
  split,          ///< continue at both `x` and `y`
  jump,           ///< continue at `x`
  assert_end,     ///< continue at the next instruction only at the end of the text
  match,
};

struct Inst {
  Op op = Op::match;
  char32_t ch = 0;  ///< the literal, ASCII-lowered when the program folds case
  uint32_t x = 0;
  uint32_t y = 0;
};

/// How a class treats ASCII letter case.
enum class ClassFold : uint8_t {
  none,
  /// A character matches when it or its ASCII case partner is in a range.
  either_case,
  /// Ranges fold only when both ends are ASCII letters (then the lowered
  /// character is tested against the lowered ends); a character also
  /// matches its range as written.
  letter_ranges,
};

struct CharClass {
  struct Range {
    char32_t lo, hi;
  };
  std::vector<Range> ranges;
  bool negated = false;
  bool never_slash = false;  ///< `/` never matches, whether negated or not
  ClassFold fold = ClassFold::none;

  bool contains(char32_t c) const;
};

struct Program {
  std::vector<Inst> insts;
  std::vector<CharClass> classes;
  bool fold_case = false;

  bool matches(const char* data, size_t size) const;
};

}  // namespace tessan::glob
