// Tokens of Python source, as the tokenizer hands them to the parser.
#pragma once

#include <cstdint>
#include <string_view>

namespace tessan::pysyntax {

/// Half-open byte range [begin, end) into the module text as given (a
/// byte-order mark, when present, occupies bytes 0-2).
struct Range {
  uint32_t begin = 0;
  uint32_t end = 0;
};

enum class Tok : uint8_t {
  EndMarker, Newline, Indent, Dedent, Name, Number, String,
  FStringStart, FStringMiddle, FStringEnd,
  // Keywords (soft keywords such as `match`, `case`, `type` stay Name).
  False, None, True, And, As, Assert, Async, Await, Break, Class, Continue,
  Def, Del, Elif, Else, Except, Finally, For, From, Global, If, Import, In,
  Is, Lambda, Nonlocal, Not, Or, Pass, Raise, Return, Try, While, With, Yield,
  // Operators and delimiters.
  LPar, RPar, LSqb, RSqb, LBrace, RBrace, Colon, Comma, Semi, Dot, Ellipsis,
  Plus, Minus, Star, Slash, VBar, Amper, Less, Greater, Equal, Percent,
  EqEqual, NotEqual, LessEqual, GreaterEqual, Tilde, Circumflex, LeftShift,
  RightShift, DoubleStar, DoubleSlash, At, RArrow, ColonEqual, Exclamation,
  // Augmented assignment operators, contiguous: see is_augassign.
  PlusEqual, MinusEqual, StarEqual, SlashEqual, PercentEqual, AmperEqual,
  VBarEqual, CircumflexEqual, LeftShiftEqual, RightShiftEqual,
  DoubleStarEqual, DoubleSlashEqual, AtEqual,
  // Bytes the tokenizer could not make into any token (already reported).
  Error,
};

inline bool is_augassign(Tok t) { return t >= Tok::PlusEqual && t <= Tok::AtEqual; }
inline bool is_keyword(Tok t) { return t >= Tok::False && t <= Tok::Yield; }

struct Token {
  Tok kind = Tok::EndMarker;
  /// Set when the tokenizer already reported an error at or for this token,
  /// so that the parser does not report a second one for the same fault.
  bool flagged = false;
  uint32_t begin = 0;
  uint32_t end = 0;
};

/// The source spelling of a token kind, for messages ("'('", "NEWLINE").
std::string_view spelling(Tok t);

}  // namespace tessan::pysyntax
