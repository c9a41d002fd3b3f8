// Splits Python source into tokens (Python language reference, "Lexical
// analysis"), including INDENT/DEDENT, implicit line joining inside
// brackets and the f-string tokens of PEP 701.
#pragma once

#include <string_view>
#include <vector>

#include "lib/pysyntax/errors.h"
#include "lib/pysyntax/token.h"

namespace tessan::pysyntax {

/// Tokens of `text` (which may start with a UTF-8 byte-order mark), always
/// ending with an EndMarker token. Lexical errors are appended to `errors`;
/// the tokens around them are still produced, so that parsing can go on.
/// Runs in time linear in the text length.
std::vector<Token> tokenize(std::string_view text, std::vector<SyntaxError>& errors);

}  // namespace tessan::pysyntax
