// The hard keywords of Python 3 (`keyword.kwlist`).
#pragma once

#include <string_view>

#include "lib/pysyntax/token.h"

namespace tessan::pysyntax {

/// The keyword token a name spells, or Tok::Name.
inline Tok keyword_of(std::string_view w) {
  // Every keyword has 2 ("as", "if", "in", "is", "or") to 8 ("continue", "nonlocal") characters,
  // so other lengths return `Name` without any comparison.
  if (w.size() < 2 || w.size() > 8) return Tok::Name;
  // Dispatches on the first byte and compares whole words only within that bucket. Matching is
  // case-sensitive, so "none" and "TRUE" stay names.
  switch (w[0]) {
    case 'F': return w == "False" ? Tok::False : Tok::Name;
    case 'N': return w == "None" ? Tok::None : Tok::Name;
    case 'T': return w == "True" ? Tok::True : Tok::Name;
    case 'a':
      if (w == "and") return Tok::And;
      if (w == "as") return Tok::As;
      if (w == "assert") return Tok::Assert;
      // "async" and "await" are hard keywords here, not soft keywords that can serve as names.
      if (w == "async") return Tok::Async;
      if (w == "await") return Tok::Await;
      return Tok::Name;
    case 'b': return w == "break" ? Tok::Break : Tok::Name;
    case 'c':
      if (w == "class") return Tok::Class;
      if (w == "continue") return Tok::Continue;
      return Tok::Name;
    case 'd':
      if (w == "def") return Tok::Def;
      if (w == "del") return Tok::Del;
      return Tok::Name;
    case 'e':
      if (w == "elif") return Tok::Elif;
      if (w == "else") return Tok::Else;
      if (w == "except") return Tok::Except;
      return Tok::Name;
    case 'f':
      if (w == "finally") return Tok::Finally;
      if (w == "for") return Tok::For;
      if (w == "from") return Tok::From;
      return Tok::Name;
    case 'g': return w == "global" ? Tok::Global : Tok::Name;
    case 'i':
      if (w == "if") return Tok::If;
      if (w == "import") return Tok::Import;
      if (w == "in") return Tok::In;
      if (w == "is") return Tok::Is;
      return Tok::Name;
    case 'l': return w == "lambda" ? Tok::Lambda : Tok::Name;
    case 'n':
      if (w == "nonlocal") return Tok::Nonlocal;
      if (w == "not") return Tok::Not;
      return Tok::Name;
    case 'o': return w == "or" ? Tok::Or : Tok::Name;
    case 'p': return w == "pass" ? Tok::Pass : Tok::Name;
    case 'r':
      if (w == "raise") return Tok::Raise;
      if (w == "return") return Tok::Return;
      return Tok::Name;
    case 't': return w == "try" ? Tok::Try : Tok::Name;
    case 'w':
      if (w == "while") return Tok::While;
      if (w == "with") return Tok::With;
      return Tok::Name;
    case 'y': return w == "yield" ? Tok::Yield : Tok::Name;
    // No keyword starts with this byte, which covers digits, '_' and non-ASCII lead bytes too.
    default: return Tok::Name;
  }
}

}  // namespace tessan::pysyntax
