// Expressions from the comma level down to primaries (Python language
// reference, "Expressions"; operator precedence as in its summary table).
#include "lib/pysyntax/parser_impl.h"

namespace tessan::pysyntax::detail {

Expr* Parser::too_deep() {
  // The error is reported once, at the token where the nesting limit was reached.
  report(ErrorKind::TooDeeplyNested, cur_range());
  // Drop the rest of the logical line: every enclosing level then fails
  // quietly in panic mode instead of descending again.
  skip_to_newline();
  return error_expr();
}

// star_expressions: star_expression (',' star_expression)* [','] -- a tuple
// when there is a comma.
Expr* Parser::star_expressions() {
  Expr* first = star_expression();
  if (!at(Tok::Comma)) return first;
  std::vector<const Expr*> elts{first};
  while (accept(Tok::Comma) && can_start_expression()) elts.push_back(star_expression());
  // The tuple has no parentheses of its own, so its span starts at its first element.
  auto* t = expr<Sequence>(ExprKind::Tuple, span_from(first->range.begin));
  t->elts = list(elts);
  return t;
}

Expr* Parser::star_expression() {
  if (!at(Tok::Star)) return expression();
  return starred_bitwise_or();
}

// `*` and its operand at the `|` level, as in `*rest` or `print(*args)`.
Expr* Parser::starred_bitwise_or() {
  const uint32_t begin = cur().begin;
  advance();
  // The operand is parsed by binary(1), so comparisons, 'not' and boolean operators stay outside
  // the starred node.
  Expr* value = binary(1);
  auto* s = expr<Starred>(ExprKind::Starred, span_from(begin));
  s->value = value;
  return s;
}

Expr* Parser::star_named_expression() {
  if (!at(Tok::Star)) return named_expression();
  return star_expression();
}

// named_expression: NAME ':=' expression | expression
Expr* Parser::named_expression() {
  // An assignment expression needs a Name followed by ':='. The value is parsed, but only the
  // node's range is kept.
  if (at(Tok::Name) && peek() == Tok::ColonEqual) {
    const uint32_t begin = cur().begin;
    advance();
    advance();
    expression();
    return expr<Expr>(ExprKind::NamedExpr, span_from(begin));
  }
  Expr* e = expression();
  // A non-name target such as "a.b := 1" is reported, and the ':=' is left unconsumed.
  if (at(Tok::ColonEqual)) report(ErrorKind::InvalidWalrusTarget, e->range);
  return e;
}

// expression: disjunction ['if' disjunction 'else' expression] | lambdef
Expr* Parser::expression() {
  DepthGuard guard(*this);
  // Each nested expression() holds a guard. Once the guard is not ok, parsing gives up through
  // too_deep() instead of recursing further.
  if (!guard.ok()) return too_deep();
  if (at(Tok::Lambda)) return lambda();
  Expr* body = disjunction();
  // The body comes first, so a Conditional node spans from the start of the body.
  if (!at(Tok::If)) return body;
  advance();
  disjunction();
  if (!accept(Tok::Else)) {
    fail_here(ErrorKind::ExpectedElseInConditional);
    // Without 'else' the body alone is returned, after the error.
    return body;
  }
  // The else branch is a full expression, so chained conditionals and lambdas are allowed there.
  expression();
  return expr<Expr>(ExprKind::Conditional, span_from(body->range.begin));
}

// yield_expr: 'yield' 'from' expression | 'yield' [star_expressions]
Expr* Parser::yield_expression() {
  const uint32_t begin = cur().begin;
  advance();
  if (accept(Tok::From)) {
    expression();
    return expr<Expr>(ExprKind::YieldFrom, span_from(begin));
  }
  // A bare "yield" is allowed when the next token cannot start an expression.
  if (can_start_expression()) star_expressions();
  return expr<Expr>(ExprKind::Yield, span_from(begin));
}

Expr* Parser::lambda() {
  const uint32_t begin = cur().begin;
  advance();
  // Lambda parameters have no annotations and end at ':'.
  parameters(false, Tok::Colon);
  if (expect(Tok::Colon)) expression();
  return expr<Expr>(ExprKind::Lambda, span_from(begin));
}

Expr* Parser::disjunction() {
  Expr* first = conjunction();
  if (!at(Tok::Or)) return first;
  while (accept(Tok::Or)) conjunction();
  // "a or b or c" gives one BoolOp node; its operands are not stored.
  return expr<Expr>(ExprKind::BoolOp, span_from(first->range.begin));
}

Expr* Parser::conjunction() {
  Expr* first = inversion();
  if (!at(Tok::And)) return first;
  while (accept(Tok::And)) inversion();
  return expr<Expr>(ExprKind::BoolOp, span_from(first->range.begin));
}

Expr* Parser::inversion() {
  if (!at(Tok::Not)) return comparison();
  // "not not not x" recurses once per 'not', so each level holds a depth guard.
  DepthGuard guard(*this);
  if (!guard.ok()) return too_deep();
  const uint32_t begin = cur().begin;
  advance();
  inversion();
  return expr<Expr>(ExprKind::UnaryOp, span_from(begin));
}

static bool comparison_operator(Tok k) {
  switch (k) {
    case Tok::Less: case Tok::Greater: case Tok::EqEqual: case Tok::NotEqual:
    case Tok::LessEqual: case Tok::GreaterEqual: case Tok::In: case Tok::Is:
      return true;
    default:
      return false;
  }
}

Expr* Parser::comparison() {
  Expr* first = binary(1);
  bool any = false;
  while (true) {
    // "not in" and "is not" are two-token operators, each consumed as one comparison step.
    if (at(Tok::Not) && peek() == Tok::In) {
      advance();
      advance();
    } else if (at(Tok::Is)) {
      advance();
      accept(Tok::Not);
    } else if (comparison_operator(kind())) {
      advance();
    } else {
      break;
    }
    any = true;
    binary(1);
  }
  // "a < b < c" gives a single Compare node. With no operator, the operand is returned unchanged.
  return any ? expr<Expr>(ExprKind::Compare, span_from(first->range.begin)) : first;
}

// Binary operators from `|` (1) to the multiplicative ones (6), all left
// associative, by precedence climbing.
static int binary_precedence(Tok k) {
  switch (k) {
    case Tok::VBar: return 1;
    case Tok::Circumflex: return 2;
    case Tok::Amper: return 3;
    case Tok::LeftShift: case Tok::RightShift: return 4;
    case Tok::Plus: case Tok::Minus: return 5;
    case Tok::Star: case Tok::Slash: case Tok::DoubleSlash: case Tok::Percent: case Tok::At: return 6;
    default: return 0;
  }
}

// After an operator of precedence p, the right operand is parsed with minimum p+1, so
// equal-precedence operators bind to the left. Trace for "a - b * c - d": '-' (5) parses
// binary(6), which takes "b * c"; the loop then sees the second '-' and wraps everything so far.
Expr* Parser::binary(int min_precedence) {
  Expr* left = factor();
  while (true) {
    const int p = binary_precedence(kind());
    // The loop stops at a non-operator or at a weaker operator, leaving that operator for an outer
    // call.
    if (p < min_precedence || p == 0) return left;
    advance();
    // Level 6 is the tightest binary level, so its right operand is a plain factor.
    if (p < 6) {
      DepthGuard guard(*this);
      if (!guard.ok()) return too_deep();
      binary(p + 1);
    } else {
      factor();
    }
    // Each new node spans from the left operand's start. The operands themselves are not stored.
    left = expr<Expr>(ExprKind::BinaryOp, span_from(left->range.begin));
  }
}

Expr* Parser::factor() {
  // Unary operators parse another factor, which bottoms out in power(). So in "-x**2", the '**'
  // binds tighter than the minus.
  if (at(Tok::Plus) || at(Tok::Minus) || at(Tok::Tilde)) {
    DepthGuard guard(*this);
    if (!guard.ok()) return too_deep();
    const uint32_t begin = cur().begin;
    advance();
    factor();
    return expr<Expr>(ExprKind::UnaryOp, span_from(begin));
  }
  return power();
}

// power: await_primary ['**' factor]
Expr* Parser::power() {
  const uint32_t begin = cur().begin;
  Expr* base;
  if (at(Tok::Await)) {
    advance();
    // 'await' applies to the primary only, so "await a ** b" raises the awaited value.
    primary();
    base = expr<Expr>(ExprKind::Await, span_from(begin));
  } else {
    base = primary();
  }
  if (!at(Tok::DoubleStar)) return base;
  DepthGuard guard(*this);
  if (!guard.ok()) return too_deep();
  advance();
  // The exponent is a factor, which makes "**" right associative and allows a signed exponent. In
  // "2**3**2" the exponent factor parses "3**2".
  factor();
  return expr<Expr>(ExprKind::BinaryOp, span_from(begin));
}

// primary: atom followed by any number of '.' NAME, call and subscript
// trailers (a loop, so long chains use no stack).
Expr* Parser::primary() {
  Expr* e = atom();
  while (!panic_) {
    if (at(Tok::Dot)) {
      advance();
      if (!at(Tok::Name)) {
        fail_here(ErrorKind::Expected, "an attribute name");
        return e;
      }
      // An attribute's range runs from the start of its base to the end of the attribute name.
      auto* a = expr<Attribute>(ExprKind::Attribute, Range{e->range.begin, cur().end});
      a->value = e;
      a->attr = text_of(cur());
      a->attr_range = cur_range();
      advance();
      e = a;
    } else if (at(Tok::LPar)) {
      e = call(e);
    } else if (at(Tok::LSqb)) {
      e = subscript(e);
    } else {
      return e;
    }
  }
  return e;
}

Call* Parser::call(Expr* func) {
  advance();  // (
  std::vector<const Expr*> args;
  std::vector<Keyword> keywords;
  // Calls pass true, so "f(x for x in y)" is accepted.
  arguments(args, keywords, true);
  expect(Tok::RPar);
  auto* c = expr<Call>(ExprKind::Call, span_from(func->range.begin));
  c->func = func;
  c->args = list(args);
  c->keywords = arena_.copy(keywords);
  return c;
}

// The arguments of a call or class definition, with the ordering rules
// for positional, keyword, `*` and `**` arguments, up to (not including) ')'.
void Parser::arguments(std::vector<const Expr*>& args, std::vector<Keyword>& keywords, bool allow_generator) {
  bool keyword_seen = false, double_star_seen = false, generator_seen = false;
  size_t count = 0;
  while (!at(Tok::RPar) && !panic_) {
    ++count;
    const uint32_t begin = cur().begin;
    if (at(Tok::Star)) {
      // "f(**a, *b)" is reported, and the starred argument is still parsed.
      if (double_star_seen) fail_here(ErrorKind::IterableAfterKeywordUnpacking);
      advance();
      Expr* value = expression();
      auto* s = expr<Starred>(ExprKind::Starred, span_from(begin));
      s->value = value;
      args.push_back(s);
    } else if (at(Tok::DoubleStar)) {
      advance();
      keywords.push_back(Keyword{{}, expression(), span_from(begin)});
      double_star_seen = true;
    } else if (at(Tok::Name) && peek() == Tok::Equal) {
      const std::string_view name = text_of(cur());
      advance();
      advance();
      keywords.push_back(Keyword{name, expression(), span_from(begin)});
      keyword_seen = true;
    } else {
      Expr* e = named_expression();
      // Any other expression before '=', as in "f(a.b=1)", is reported and ends the argument list.
      if (at(Tok::Equal)) {
        fail_here(ErrorKind::KeywordExpression);
        break;
      }
      if (at(Tok::For) || (at(Tok::Async) && peek() == Tok::For)) {
        comprehension_clauses();
        e = expr<Expr>(ExprKind::Generator, span_from(begin));
        if (!allow_generator) report(ErrorKind::InvalidSyntax, e->range);
        generator_seen = true;
      }
      // A positional argument, including a generator, after "**" or after a keyword is reported.
      if (double_star_seen) {
        report(ErrorKind::PositionalAfterKeywordUnpacking, e->range);
      } else if (keyword_seen) {
        report(ErrorKind::PositionalAfterKeyword, e->range);
      }
      args.push_back(e);
    }
    if (!accept(Tok::Comma)) break;
    // Every comma following a generator argument is reported, as in "f(x for x in y, z)".
    if (generator_seen) report(ErrorKind::UnparenthesizedGenerator, span_from(begin));
  }
  // A generator that is one of several arguments is also reported, spanning from the first
  // argument.
  if (generator_seen && count > 1) report(ErrorKind::UnparenthesizedGenerator, span_from(args.front()->range.begin));
}

// slices: slice !',' | ','.(slice | starred_expression)+ [',']
Expr* Parser::subscript(Expr* value) {
  advance();  // [
  Expr* first = slice_item();
  Expr* index = first;
  if (at(Tok::Comma)) {
    std::vector<const Expr*> items{first};
    while (accept(Tok::Comma) && !at(Tok::RSqb)) items.push_back(slice_item());
    auto* t = expr<Sequence>(ExprKind::Tuple, span_from(first->range.begin));
    t->elts = list(items);
    index = t;
  }
  expect(Tok::RSqb);
  auto* s = expr<Subscript>(ExprKind::Subscript, span_from(value->range.begin));
  s->value = value;
  s->slice = index;
  return s;
}

// slice: [expression] ':' [expression] [':' [expression]] | named_expression
// | '*' expression
Expr* Parser::slice_item() {
  const uint32_t begin = cur().begin;
  if (at(Tok::Star)) {
    advance();
    Expr* v = expression();
    auto* s = expr<Starred>(ExprKind::Starred, span_from(begin));
    s->value = v;
    return s;
  }
  Expr* lower = nullptr;
  if (!at(Tok::Colon)) {
    lower = named_expression();
    if (!at(Tok::Colon)) return lower;
    // An unparenthesized assignment expression before a colon fails, as in "a[x := 1:2]". "a[(x :=
    // 1):2]" passes, by the flag set in parenthesized().
    if (lower->kind == ExprKind::NamedExpr && !lower->parenthesized) fail_here();
  }
  advance();  // :
  // The upper bound is omitted when ':', ',' or ']' follows, as in "a[1:]".
  if (!at(Tok::Colon) && !at(Tok::Comma) && !at(Tok::RSqb)) expression();
  if (accept(Tok::Colon)) {
    if (!at(Tok::Comma) && !at(Tok::RSqb)) expression();
  }
  // The Slice node keeps only its range.
  return expr<Expr>(ExprKind::Slice, span_from(begin));
}

}  // namespace tessan::pysyntax::detail
