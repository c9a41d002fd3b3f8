// Atoms: names, literals, strings and f-strings, displays and
// comprehensions.
#include "lib/pysyntax/parser_impl.h"

#include "lib/text/utf8.h"

namespace tessan::pysyntax::detail {

// Dispatches on the current token alone. A name keeps its text, and the other literal tokens
// become bare nodes over that token's range. Strings and the three bracket kinds go to their own
// parsers, which consume through their closing token.
Expr* Parser::atom() {
  // The range is taken before any advance, while cur_range() still refers to the atom's own token.
  const Range r = cur_range();
  switch (kind()) {
    case Tok::Name: {
      auto* n = expr<Name>(ExprKind::Name, r);
      n->id = text_of(cur());
      advance();
      return n;
    }
    case Tok::Number: advance(); return expr<Expr>(ExprKind::Number, r);
    case Tok::True: advance(); return expr<Expr>(ExprKind::True, r);
    case Tok::False: advance(); return expr<Expr>(ExprKind::False, r);
    case Tok::None: advance(); return expr<Expr>(ExprKind::None, r);
    case Tok::Ellipsis: advance(); return expr<Expr>(ExprKind::Ellipsis, r);
    // Both plain literals and f-string starts go to strings(), which folds a whole run of adjacent
    // literals into one node.
    case Tok::String: case Tok::FStringStart: return strings();
    case Tok::LPar: return parenthesized();
    case Tok::LSqb: return bracketed_list();
    case Tok::LBrace: return braced();
    default:
      // No other token can begin an atom. The error is reported at the current token, and a
      // placeholder node is returned so the caller can keep building.
      fail_here(can_start_expression() || at(Tok::Newline) || at(Tok::EndMarker)
                    ? ErrorKind::InvalidSyntax
                    : ErrorKind::InvalidSyntax);
      return error_expr();
  }
}

// Adjacent string literals concatenate; bytes and text may not mix.
Expr* Parser::strings() {
  // The resulting String node spans from the first literal of the run to the end of the last one
  // consumed.
  const uint32_t begin = cur().begin;
  bool any_bytes = false, any_text = false, any_f = false;
  while (at(Tok::String) || at(Tok::FStringStart)) {
    const std::string_view t = text_of(cur());
    bool is_bytes = false;
    // Only the prefix before the first quote is scanned, so a 'b' in the body does not count. For
    // example rb'x' sets is_bytes, while 'abc' stops at the opening quote.
    for (char c : t) {
      if (c == '\'' || c == '"') break;
      if (c == 'b' || c == 'B') is_bytes = true;
    }
    (is_bytes ? any_bytes : any_text) = true;
    // Once both flags are set the condition stays true, so MixedBytes is reported again for each
    // later literal in the run.
    if (any_bytes && any_text) report(ErrorKind::MixedBytes, span_from(begin));
    // An f-string spans many tokens and fstring() consumes them through FSTRING_END, while a plain
    // literal is a single token.
    if (at(Tok::FStringStart)) {
      any_f = true;
      fstring();
    } else {
      advance();
    }
  }
  // Only the bytes and f-string flags and the span are kept; the individual literals are not
  // stored.
  auto* s = expr<String>(ExprKind::String, span_from(begin));
  s->is_bytes = any_bytes;
  s->has_fstring = any_f;
  return s;
}

// One f-string, FSTRING_START to FSTRING_END (PEP 701).
void Parser::fstring() {
  advance();  // FSTRING_START
  // Only literal text, a replacement field or the closing token may appear inside an f-string.
  // Anything else, such as a newline, fails.
  while (true) {
    if (at(Tok::FStringMiddle)) {
      advance();
    } else if (at(Tok::LBrace)) {
      replacement_field();
      // A failed field leaves panic_ set, and the loop then goes to the recovery scan below
      // instead of continuing.
      if (panic_) break;
    } else if (at(Tok::FStringEnd)) {
      advance();
      return;
    } else {
      fail_here();
      break;
    }
  }
  // Skip to the end of this f-string, keeping nested ones balanced.
  int nesting = 0;
  // Recovery stops at the end of the logical line and leaves the newline for the statement parser.
  while (!at(Tok::Newline) && !at(Tok::EndMarker)) {
    if (at(Tok::FStringStart)) ++nesting;
    if (at(Tok::FStringEnd) && nesting-- == 0) {
      advance();
      return;
    }
    advance();
  }
}

// '{' (yield_expr | star_expressions) ['='] ['!' NAME] [':' format_spec] '}'
void Parser::replacement_field() {
  advance();  // {
  // An empty field such as f"{}" or f"{!r}" is reported before any expression parsing is tried.
  if (at(Tok::RBrace) || at(Tok::Exclamation) || at(Tok::Colon) || at(Tok::Equal)) {
    fail_here(ErrorKind::FStringEmptyExpression);
    return;
  }
  // yield is handled on its own because star_expressions does not accept it.
  if (at(Tok::Yield)) {
    yield_expression();
  } else {
    star_expressions();
  }
  // The optional '=' (as in f"{x=}") is consumed and nothing is recorded for it.
  accept(Tok::Equal);
  if (accept(Tok::Exclamation)) {
    // The conversion must be a Name token whose text is s, r or a. A missing name gives an empty
    // view, which fails the same test.
    const std::string_view c = at(Tok::Name) ? text_of(cur()) : std::string_view{};
    if (c != "s" && c != "r" && c != "a") {
      fail_here(ErrorKind::FStringInvalidConversion);
      return;
    }
    advance();
  }
  // The format spec may mix literal text with nested fields, parsed recursively, as in
  // f"{x:{width}}".
  if (accept(Tok::Colon)) {
    while (true) {
      if (at(Tok::FStringMiddle)) {
        advance();
      } else if (at(Tok::LBrace)) {
        replacement_field();
        // A nested failure leaves panic_ set, and recovery is left to the enclosing fstring().
        if (panic_) return;
      } else {
        break;
      }
    }
  }
  expect(Tok::RBrace);
}

// '(' ... ')': the empty tuple, a group, a tuple, a generator expression or
// a parenthesized yield.
Expr* Parser::parenthesized() {
  const uint32_t begin = cur().begin;
  advance();
  // "()" is the empty tuple.
  if (accept(Tok::RPar)) {
    auto* t = expr<Sequence>(ExprKind::Tuple, span_from(begin));
    t->parenthesized = true;
    return t;
  }
  // A parenthesized yield such as "(yield x)" is returned directly, marked as parenthesized.
  if (at(Tok::Yield)) {
    Expr* y = yield_expression();
    expect(Tok::RPar);
    y->parenthesized = true;
    return y;
  }
  Expr* first = star_named_expression();
  // 'async' counts as a comprehension start only when one-token lookahead shows 'for' after it.
  if (at(Tok::For) || (at(Tok::Async) && peek() == Tok::For)) {
    // "(*x for ...)" is reported, but the generator is still parsed so that the closing paren is
    // reached.
    if (first->kind == ExprKind::Starred) report(ErrorKind::StarredNotAllowed, first->range);
    comprehension_clauses();
    expect(Tok::RPar);
    // The Generator node keeps only its range; the element and clauses are not stored.
    return expr<Expr>(ExprKind::Generator, span_from(begin));
  }
  if (at(Tok::Comma)) {
    std::vector<const Expr*> elts{first};
    while (accept(Tok::Comma) && !at(Tok::RPar)) elts.push_back(star_named_expression());
    expect(Tok::RPar);
    auto* t = expr<Sequence>(ExprKind::Tuple, span_from(begin));
    t->elts = list(elts);
    t->parenthesized = true;
    return t;
  }
  // "(*x)" without a comma is a starred group, which is reported.
  if (first->kind == ExprKind::Starred) report(ErrorKind::StarredNotAllowed, first->range);
  expect(Tok::RPar);
  // The inner expression itself is marked, with no extra node added. slice_item relies on this
  // flag to accept "(a := b)" before a colon.
  first->parenthesized = true;
  return first;
}

Expr* Parser::bracketed_list() {
  const uint32_t begin = cur().begin;
  advance();
  std::vector<const Expr*> elts;
  // "[]" falls straight through to an empty List.
  if (!at(Tok::RSqb)) {
    Expr* first = star_named_expression();
    // A comprehension is recognised only right after the first element. A 'for' after a later
    // element stops the loop and leaves the error to expect().
    if (at(Tok::For) || (at(Tok::Async) && peek() == Tok::For)) {
      if (first->kind == ExprKind::Starred) report(ErrorKind::StarredNotAllowed, first->range);
      comprehension_clauses();
      expect(Tok::RSqb);
      return expr<Expr>(ExprKind::ListComp, span_from(begin));
    }
    elts.push_back(first);
    while (accept(Tok::Comma) && !at(Tok::RSqb)) elts.push_back(star_named_expression());
  }
  expect(Tok::RSqb);
  auto* l = expr<Sequence>(ExprKind::List, span_from(begin));
  l->elts = list(elts);
  return l;
}

// '{' ... '}': dict and set displays and their comprehensions.
Expr* Parser::braced() {
  const uint32_t begin = cur().begin;
  advance();
  // "{}" is an empty dict, never a set.
  if (accept(Tok::RBrace)) return expr<Expr>(ExprKind::Dict, span_from(begin));
  bool is_dict;
  std::vector<const Expr*> elts;
  // A leading "**m" makes the display a dict. Its operand is parsed at the '|' level by binary(1).
  if (at(Tok::DoubleStar)) {
    advance();
    binary(1);
    is_dict = true;
  } else {
    Expr* first = star_named_expression();
    // A colon after a non-starred first item makes that item a dict key. "{*a: b}" goes down the
    // set path instead.
    if (at(Tok::Colon) && first->kind != ExprKind::Starred) {
      advance();
      expression();
      // Only a key: value first item can start a dict comprehension, as in "{k: v for k, v in
      // items}".
      if (at(Tok::For) || (at(Tok::Async) && peek() == Tok::For)) {
        comprehension_clauses();
        expect(Tok::RBrace);
        return expr<Expr>(ExprKind::DictComp, span_from(begin));
      }
      is_dict = true;
    } else {
      if (at(Tok::For) || (at(Tok::Async) && peek() == Tok::For)) {
        if (first->kind == ExprKind::Starred) report(ErrorKind::StarredNotAllowed, first->range);
        comprehension_clauses();
        expect(Tok::RBrace);
        return expr<Expr>(ExprKind::SetComp, span_from(begin));
      }
      is_dict = false;
      elts.push_back(first);
    }
  }
  // A trailing comma is allowed. The loop also stops once panic_ is set.
  while (accept(Tok::Comma) && !at(Tok::RBrace) && !panic_) {
    if (is_dict) {
      if (accept(Tok::DoubleStar)) {
        binary(1);
      } else {
        expression();
        expect(Tok::Colon);
        expression();
      }
    } else {
      elts.push_back(star_named_expression());
    }
  }
  expect(Tok::RBrace);
  // Dict entries are parsed but not stored; only set elements are kept.
  if (is_dict) return expr<Expr>(ExprKind::Dict, span_from(begin));
  auto* s = expr<Sequence>(ExprKind::Set, span_from(begin));
  s->elts = list(elts);
  return s;
}

// for_if_clauses: (['async'] 'for' star_targets 'in' disjunction
// ('if' disjunction)*)+
void Parser::comprehension_clauses() {
  // Callers check for the first 'for' before calling. Each further clause is taken while another
  // 'for' or 'async for' follows.
  while (!panic_ && (at(Tok::For) || (at(Tok::Async) && peek() == Tok::For))) {
    accept(Tok::Async);
    advance();  // for
    target_list(TargetContext::Comprehension);
    // Without 'in', the remaining clauses are abandoned.
    if (!expect(Tok::In)) return;
    // The iterable is parsed at the disjunction level, so a following 'if' is not read as a
    // conditional expression but starts a filter clause.
    disjunction();
    while (accept(Tok::If)) disjunction();
  }
}

}  // namespace tessan::pysyntax::detail
