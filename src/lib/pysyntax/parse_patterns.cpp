// The patterns of `case` clauses (PEP 634). Patterns are checked but not
// kept in the tree.
#include "lib/pysyntax/parser_impl.h"

namespace tessan::pysyntax::detail {

// patterns: open_sequence_pattern | pattern
void Parser::patterns() {
  // A top-level case pattern may be an open sequence without brackets, as in "case a, *rest:".
  const bool star = at(Tok::Star);
  if (star) {
    advance();
    if (!at(Tok::Name)) fail_here(ErrorKind::InvalidPattern);
    advance();
  } else {
    pattern();
  }
  // With no comma after a leading star, only ':' or 'if' may follow. Anything else is reported
  // before returning.
  if (star && !at(Tok::Comma)) {
    // A lone star pattern is only valid inside a sequence.
    if (!at(Tok::Colon) && !at(Tok::If)) fail_here();
    return;
  }
  while (!panic_ && accept(Tok::Comma)) {
    // A trailing comma is allowed, as in "case a, :".
    if (at(Tok::Colon) || at(Tok::If)) break;
    if (accept(Tok::Star)) {
      if (!at(Tok::Name)) fail_here(ErrorKind::InvalidPattern);
      advance();
    } else {
      pattern();
    }
  }
}

// pattern: or_pattern ['as' NAME]
void Parser::pattern() {
  DepthGuard guard(*this);
  if (!guard.ok()) {
    too_deep();
    return;
  }
  or_pattern();
  if (!panic_ && accept(Tok::As)) {
    // The alias must be a name other than "_".
    if (!at(Tok::Name) || text_of(cur()) == "_") {
      fail_here(ErrorKind::InvalidPattern);
      return;
    }
    advance();
  }
}

void Parser::or_pattern() {
  closed_pattern();
  while (!panic_ && accept(Tok::VBar)) closed_pattern();
}

// signed_number ['+' | '-' NUMBER]: numeric literals, possibly complex.
void Parser::literal_number_pattern() {
  // A leading minus is optional. A following '+' or '-' and number forms a complex literal such as
  // "-1 - 2j".
  accept(Tok::Minus);
  if (!accept(Tok::Number)) {
    fail_here(ErrorKind::InvalidPattern);
    return;
  }
  if (at(Tok::Plus) || at(Tok::Minus)) {
    advance();
    if (!accept(Tok::Number)) fail_here(ErrorKind::InvalidPattern);
  }
}

void Parser::closed_pattern() {
  switch (kind()) {
    case Tok::Minus:
    case Tok::Number:
      return literal_number_pattern();
    case Tok::String:
    case Tok::FStringStart:
      strings();
      return;
    case Tok::None:
    case Tok::True:
    case Tok::False:
      advance();
      return;
    case Tok::Name: {
      // capture, wildcard, value (dotted) or class pattern
      advance();
      while (at(Tok::Dot)) {
        advance();
        if (!at(Tok::Name)) {
          fail_here(ErrorKind::Expected, "a name");
          return;
        }
        advance();
      }
      // A '(' after the possibly dotted name makes a class pattern such as "Point(x=0)".
      if (at(Tok::LPar)) class_pattern_arguments();
      return;
    }
    case Tok::LPar: {
      advance();
      // "()" is an empty sequence pattern.
      if (accept(Tok::RPar)) return;
      const bool star = at(Tok::Star);
      if (star) {
        advance();
        if (!accept(Tok::Name)) fail_here(ErrorKind::InvalidPattern);
      } else {
        pattern();
      }
      // A comma makes a sequence such as "(p,)". Without one, "(p)" is a group, and "(*x)" is
      // reported.
      if (at(Tok::Comma)) {
        advance();
        sequence_pattern_items(Tok::RPar);
      } else if (star) {
        fail_here(ErrorKind::InvalidPattern);
      }
      expect(Tok::RPar);
      return;
    }
    case Tok::LSqb:
      advance();
      sequence_pattern_items(Tok::RSqb);
      expect(Tok::RSqb);
      return;
    case Tok::LBrace:
      return mapping_pattern();
    default:
      fail_here(ErrorKind::InvalidPattern);
      return;
  }
}

void Parser::sequence_pattern_items(Tok closer) {
  // An empty sequence and a trailing comma are both allowed.
  while (!panic_ && !at(closer)) {
    if (accept(Tok::Star)) {
      if (!accept(Tok::Name)) fail_here(ErrorKind::InvalidPattern);
    } else {
      pattern();
    }
    if (!accept(Tok::Comma)) break;
  }
}

// '{' (key ':' pattern | '**' NAME) ... '}', with `**rest` last.
void Parser::mapping_pattern() {
  advance();  // {
  while (!panic_ && !at(Tok::RBrace)) {
    // "**rest" ends the loop after an optional comma. Any entry after it is then reported by the
    // expect('}') below.
    if (accept(Tok::DoubleStar)) {
      if (!accept(Tok::Name)) fail_here(ErrorKind::InvalidPattern);
      accept(Tok::Comma);
      break;
    }
    // key: a literal or a dotted value name
    if (at(Tok::String) || at(Tok::FStringStart)) {
      strings();
    } else if (at(Tok::Minus) || at(Tok::Number)) {
      literal_number_pattern();
    } else if (at(Tok::None) || at(Tok::True) || at(Tok::False)) {
      advance();
    } else if (at(Tok::Name) && peek() == Tok::Dot) {
      advance();
      while (accept(Tok::Dot)) {
        if (!accept(Tok::Name)) fail_here(ErrorKind::Expected, "a name");
      }
    } else {
      fail_here(ErrorKind::InvalidPattern);
      return;
    }
    if (!expect(Tok::Colon)) return;
    pattern();
    if (!accept(Tok::Comma)) break;
  }
  expect(Tok::RBrace);
}

// '(' positional patterns, then NAME '=' pattern ')'
void Parser::class_pattern_arguments() {
  advance();  // (
  bool keyword_seen = false;
  while (!panic_ && !at(Tok::RPar)) {
    if (at(Tok::Name) && peek() == Tok::Equal) {
      advance();
      advance();
      pattern();
      keyword_seen = true;
    } else {
      // A positional pattern after a keyword pattern, as in "C(x=1, y)", is reported.
      if (keyword_seen) {
        fail_here(ErrorKind::InvalidPattern);
        return;
      }
      pattern();
    }
    if (!accept(Tok::Comma)) break;
  }
  expect(Tok::RPar);
}

}  // namespace tessan::pysyntax::detail
