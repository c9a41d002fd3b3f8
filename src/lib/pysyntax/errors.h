// The syntax errors the tokenizer and parser report, and their one table of
// message texts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "lib/pysyntax/token.h"

namespace tessan::pysyntax {

enum class ErrorKind : uint8_t {
  InvalidSyntax,
  Expected,  // detail: what was expected, e.g. "':'"
  UnexpectedIndent,
  ExpectedIndentedBlock,
  UnindentMismatch,
  InconsistentTabs,
  TooManyIndentLevels,
  TooDeeplyNested,
  TooManyNestedBrackets,
  UnterminatedString,
  UnterminatedTripleString,
  UnterminatedFString,
  FStringSingleBrace,
  FStringEmptyExpression,
  FStringInvalidConversion,
  InvalidCharacter,  // detail: the character, as U+XXXX
  NullByte,
  InvalidUtf8,
  AfterContinuation,
  EofAfterContinuation,
  NeverClosed,         // detail: the opening bracket
  Unmatched,           // detail: the closing bracket
  MismatchedBracket,   // detail: the closing bracket
  InvalidNumber,       // detail: "decimal", "hexadecimal", "octal", "binary"
  LeadingZeros,
  BytesNonAscii,
  InvalidEscape,
  MixedBytes,
  CannotAssign,        // detail: what the target is, e.g. "function call"
  CannotDelete,        // detail: as for CannotAssign
  IllegalAugmentedTarget,
  OnlySingleTargetAnnotated,
  IllegalAnnotationTarget,
  StarredNotAllowed,
  NamedArgumentsAfterBareStar,
  DefaultArgumentOrder,
  SlashPosition,
  ArgumentsAfterDoubleStar,
  PositionalAfterKeyword,
  PositionalAfterKeywordUnpacking,
  IterableAfterKeywordUnpacking,
  UnparenthesizedGenerator,
  KeywordExpression,
  InvalidWalrusTarget,
  MixedExcept,
  MissingExceptOrFinally,
  BareExceptNotLast,
  ExpectedElseInConditional,
  InvalidPattern,
  TooComplex,
};

/// One syntax error: a message describing the kind of fault (never its
/// location) and the byte range it covers in the module text.
struct SyntaxError {
  std::string message;
  Range range;
};

/// The message text of an error kind, with `detail` where the kind takes one.
std::string describe(ErrorKind kind, std::string_view detail = {});

}  // namespace tessan::pysyntax
