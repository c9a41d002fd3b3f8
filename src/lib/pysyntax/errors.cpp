/*
 * Turns an `ErrorKind` and an optional detail string into the message text shown for a syntax
 * error. Each kind has one fixed text in `describe`. Eight kinds splice `detail` into their text
 * with `cat`, and all others ignore it. Only the fault is described; the location travels
 * separately in `SyntaxError::range`.
 */
#include "lib/pysyntax/errors.h"

#include <initializer_list>

namespace tessan::pysyntax {

namespace {

// Concatenation by appending (GCC 12 warns falsely on `"..." + std::string`).
std::string cat(std::initializer_list<std::string_view> parts) {
  // Appends the parts in order into one string, so no temporary is built per `+`.
  std::string out;
  for (std::string_view p : parts) out.append(p);
  return out;
}

}  // namespace

// An empty detail is spliced as is, so `Expected` with no detail gives "expected " with a trailing
// space.
std::string describe(ErrorKind kind, std::string_view detail) {
  const std::string_view d = detail;
  switch (kind) {
    case ErrorKind::InvalidSyntax: return "invalid syntax";
    // The detail carries its own quotes: "':'" gives "expected ':'".
    case ErrorKind::Expected: return cat({"expected ", d});
    case ErrorKind::UnexpectedIndent: return "unexpected indent";
    case ErrorKind::ExpectedIndentedBlock: return "expected an indented block";
    case ErrorKind::UnindentMismatch: return "unindent does not match any outer indentation level";
    case ErrorKind::InconsistentTabs: return "inconsistent use of tabs and spaces in indentation";
    case ErrorKind::TooManyIndentLevels: return "too many levels of indentation";
    case ErrorKind::TooDeeplyNested: return "too deeply nested";
    case ErrorKind::TooManyNestedBrackets: return "too many nested parentheses";
    case ErrorKind::UnterminatedString: return "unterminated string literal";
    case ErrorKind::UnterminatedTripleString: return "unterminated triple-quoted string literal";
    case ErrorKind::UnterminatedFString: return "unterminated f-string literal";
    case ErrorKind::FStringSingleBrace: return "f-string: single '}' is not allowed";
    case ErrorKind::FStringEmptyExpression: return "f-string: valid expression required";
    case ErrorKind::FStringInvalidConversion: return "f-string: invalid conversion character: expected 's', 'r', or 'a'";
    case ErrorKind::InvalidCharacter: return cat({"invalid character ", d});
    case ErrorKind::NullByte: return "source code cannot contain null bytes";
    case ErrorKind::InvalidUtf8: return "source is not valid UTF-8";
    case ErrorKind::AfterContinuation: return "unexpected character after line continuation character";
    case ErrorKind::EofAfterContinuation: return "unexpected end of file after line continuation character";
    // The quotes are added here, so the detail is the bare bracket: "(" gives "'(' was never
    // closed".
    case ErrorKind::NeverClosed: return cat({"'", d, "' was never closed"});
    case ErrorKind::Unmatched: return cat({"unmatched '", d, "'"});
    case ErrorKind::MismatchedBracket: return cat({"closing bracket '", d, "' does not match the opening bracket"});
    // "hexadecimal" gives "invalid hexadecimal literal".
    case ErrorKind::InvalidNumber: return cat({"invalid ", d, " literal"});
    case ErrorKind::LeadingZeros: return "leading zeros in decimal integer literals are not permitted";
    case ErrorKind::BytesNonAscii: return "bytes can only contain ASCII literal characters";
    case ErrorKind::InvalidEscape: return "invalid escape sequence in string literal";
    case ErrorKind::MixedBytes: return "cannot mix bytes and nonbytes literals";
    // "function call" gives "cannot assign to function call"; `CannotDelete` below builds its text
    // the same way.
    case ErrorKind::CannotAssign: return cat({"cannot assign to ", d});
    case ErrorKind::CannotDelete: return cat({"cannot delete ", d});
    case ErrorKind::IllegalAugmentedTarget: return "illegal expression for augmented assignment";
    case ErrorKind::OnlySingleTargetAnnotated: return "only single target (not tuple) can be annotated";
    case ErrorKind::IllegalAnnotationTarget: return "illegal target for annotation";
    case ErrorKind::StarredNotAllowed: return "starred expression is not allowed here";
    case ErrorKind::NamedArgumentsAfterBareStar: return "named arguments must follow bare *";
    case ErrorKind::DefaultArgumentOrder: return "parameter without a default follows parameter with a default";
    case ErrorKind::SlashPosition: return "'/' must follow at least one parameter and come before '*'";
    case ErrorKind::ArgumentsAfterDoubleStar: return "arguments cannot follow var-keyword argument";
    case ErrorKind::PositionalAfterKeyword: return "positional argument follows keyword argument";
    case ErrorKind::PositionalAfterKeywordUnpacking: return "positional argument follows keyword argument unpacking";
    case ErrorKind::IterableAfterKeywordUnpacking: return "iterable argument unpacking follows keyword argument unpacking";
    case ErrorKind::UnparenthesizedGenerator: return "generator expression must be parenthesized";
    case ErrorKind::KeywordExpression: return "expression cannot contain assignment";
    case ErrorKind::InvalidWalrusTarget: return "cannot use assignment expressions with this target";
    case ErrorKind::MixedExcept: return "cannot have both 'except' and 'except*' on the same 'try'";
    case ErrorKind::MissingExceptOrFinally: return "expected 'except' or 'finally' block";
    case ErrorKind::BareExceptNotLast: return "default 'except:' must be last";
    case ErrorKind::ExpectedElseInConditional: return "expected 'else' after 'if' expression";
    case ErrorKind::InvalidPattern: return "invalid pattern";
    case ErrorKind::TooComplex: return "expression too complex";
  }
  // Reached only by a value outside the enumerators, such as a stray cast from `uint8_t`, which
  // falls through the switch. It gets the generic text.
  return "invalid syntax";
}

}  // namespace tessan::pysyntax
