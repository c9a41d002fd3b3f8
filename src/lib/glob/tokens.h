// The parsed form shared by the dialect parsers, and its translation into a
// Program.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lib/glob/program.h"

namespace tessan::glob {

enum class TokenKind : uint8_t {
  literal,
  any_char,          ///< `?`: one character other than `/`
  any_run,           ///< `*`: any run of characters other than `/`
  recursive_prefix,  ///< leading `**/`: "", "/", or anything ending in `/`
  recursive_suffix,  ///< trailing `/**`: `/` then anything
  recursive_middle,  ///< inner `/**/`: `/`, or `/` anything `/`
  recursive_component,  ///< workspace `**`: anything ending in `/`, nothing, or all the rest
  recursive_tail,    ///< workspace trailing `/**`: nothing, or `/` then anything
  char_class,        ///< `class_index` into the parse's classes
  alternatives,      ///< `{a,b}`
};

struct Token {
  TokenKind kind = TokenKind::literal;
  char32_t ch = 0;
  uint32_t class_index = 0;
  std::vector<std::vector<Token>> alternatives;
};

struct Parsed {
  std::vector<Token> tokens;
  std::vector<CharClass> classes;
};

/// Builds the automaton for `parsed`. `whole_match_all` makes a pattern that
/// is a single `recursive_prefix` match every text (a lone `**`).
Program emit_program(Parsed parsed, bool fold_case, bool whole_match_all);

}  // namespace tessan::glob
