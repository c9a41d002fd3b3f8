// Compound statements: definitions, if, loops, with, try, match.
#include "lib/pysyntax/parser_impl.h"

namespace tessan::pysyntax::detail {

// Collects each '@' line, then requires a def, async def or class. begin is the first '@', so the
// definition's range covers its decorators.
const Stmt* Parser::decorated() {
  const uint32_t begin = cur().begin;
  std::vector<const Expr*> decorators;
  while (at(Tok::At)) {
    advance();
    decorators.push_back(named_expression());
    // A decorator must end its line. Anything left on the line is reported and skipped, then the
    // newline is consumed.
    if (!at(Tok::Newline)) {
      fail_here();
      skip_to_newline();
    }
    accept(Tok::Newline);
  }
  // 'async' leads to function_def only when 'def' follows it.
  if (at(Tok::Def) || (at(Tok::Async) && peek() == Tok::Def)) return function_def(list(decorators), begin);
  if (at(Tok::Class)) return class_def(list(decorators), begin);
  fail_here(ErrorKind::Expected, "a function or class definition");
  // On failure an Error statement spanning the decorators stands in for the definition.
  return stmt<Stmt>(StmtKind::Error, span_from(begin));
}

const Stmt* Parser::function_def(NodeList<Expr> decorators, uint32_t begin) {
  // The range is set only after the body is parsed, from the begin passed in by the caller.
  auto* s = stmt<FunctionDef>(StmtKind::FunctionDef, {});
  s->decorators = decorators;
  s->is_async = accept(Tok::Async);
  advance();  // def
  definition_name(s->name, s->name_range, "a function name");
  // Each later part is tried only while panic_ is clear, so one error does not cascade into
  // reports about the rest of the header.
  if (!panic_ && at(Tok::LSqb)) type_params();
  if (!panic_ && expect(Tok::LPar)) {
    // Parameters are parsed with annotations, up to ')'. The returned count of parameters without
    // defaults is stored as required_parameters.
    s->required_parameters = parameters(true, Tok::RPar);
    expect(Tok::RPar);
  }
  if (!panic_ && accept(Tok::RArrow)) s->returns = expression();
  if (!panic_) expect(Tok::Colon);
  // The body is parsed even after a header error.
  s->body = block();
  s->range = span_from(begin);
  return s;
}

// The name a `def` or `class` binds; `what` says what was expected when
// there is none.
void Parser::definition_name(std::string_view& name, Range& name_range, std::string_view what) {
  // On failure no token is consumed, and name and name_range are left as they were.
  if (at(Tok::Name)) {
    name = text_of(cur());
    name_range = cur_range();
    advance();
  } else {
    fail_here(ErrorKind::Expected, what);
  }
}

const Stmt* Parser::class_def(NodeList<Expr> decorators, uint32_t begin) {
  auto* s = stmt<ClassDef>(StmtKind::ClassDef, {});
  s->decorators = decorators;
  advance();  // class
  definition_name(s->name, s->name_range, "a class name");
  if (!panic_ && at(Tok::LSqb)) type_params();
  // The parenthesized base list is optional, as in "class A:" and "class A(B, metaclass=M):".
  if (!panic_ && accept(Tok::LPar)) {
    std::vector<const Expr*> args;
    std::vector<Keyword> keywords;
    // Passing false means a bare generator argument such as "class A(x for x in y):" is reported.
    arguments(args, keywords, false);
    expect(Tok::RPar);
    s->bases = list(args);
    s->keywords = arena_.copy(keywords);
  }
  if (!panic_) expect(Tok::Colon);
  s->body = block();
  s->range = span_from(begin);
  return s;
}

const Stmt* Parser::if_statement() {
  const uint32_t begin = cur().begin;
  std::vector<IfClause> clauses;
  auto* s = stmt<If>(StmtKind::If, {});
  // Each if or elif clause gets its own range, from its keyword to the end of its body. The loop
  // continues while the next token is 'elif'.
  do {
    IfClause c;
    c.range.begin = cur().begin;
    advance();  // if / elif
    c.test = named_expression();
    if (!panic_) expect(Tok::Colon);
    c.body = block();
    // prev_end() after block() is the end of the last token of the clause body.
    c.range.end = prev_end();
    clauses.push_back(c);
  } while (at(Tok::Elif));
  if (at(Tok::Else)) {
    advance();
    // Unlike the if-colon, the else-colon is expected even when panic_ is set.
    expect(Tok::Colon);
    s->has_else = true;
    s->orelse = block();
  }
  s->clauses = arena_.copy(clauses);
  s->range = span_from(begin);
  return s;
}

const Stmt* Parser::while_statement() {
  const uint32_t begin = cur().begin;
  auto* s = stmt<Block>(StmtKind::While, {});
  advance();
  // The condition may be an assignment expression. It is parsed and not stored; the Block node
  // keeps only the bodies.
  named_expression();
  if (!panic_) expect(Tok::Colon);
  s->body = block();
  if (at(Tok::Else)) {
    advance();
    expect(Tok::Colon);
    s->orelse = block();
  }
  s->range = span_from(begin);
  return s;
}

const Stmt* Parser::for_statement() {
  const uint32_t begin = cur().begin;
  auto* s = stmt<Block>(StmtKind::For, {});
  s->is_async = accept(Tok::Async);
  advance();  // for
  // Targets are checked in the For context before 'in' is looked for.
  target_list(TargetContext::For);
  // The iterable is parsed as star_expressions, so "for x in *a, *b:" yields a tuple. It is
  // skipped when 'in' is missing.
  if (!panic_ && expect(Tok::In)) star_expressions();
  if (!panic_) expect(Tok::Colon);
  s->body = block();
  if (at(Tok::Else)) {
    advance();
    expect(Tok::Colon);
    s->orelse = block();
  }
  s->range = span_from(begin);
  return s;
}

// Whether the `(` at the current token encloses with-items, as in
// `with (open(a) as f, open(b) as g):` rather than starting an expression.
static bool parenthesized_with_items(const std::vector<Token>& toks, size_t i) {
  // "(yield ...)" always starts an expression.
  if (i + 1 < toks.size() && toks[i + 1].kind == Tok::Yield) return false;
  // Depth counts all three bracket kinds together. Since the scan starts at the '(' itself, depth
  // returns to 0 exactly at its matching closer.
  int depth = 0;
  for (size_t j = i; j < toks.size(); ++j) {
    const Tok k = toks[j].kind;
    if (k == Tok::LPar || k == Tok::LSqb || k == Tok::LBrace) ++depth;
    if (k == Tok::RPar || k == Tok::RSqb || k == Tok::RBrace) {
      // Items are parenthesized only when the closer is directly followed by ':'. So "with (a,
      // b):" qualifies, but "with (a).b:" and "with (f()) as g:" do not.
      if (--depth == 0) return j + 1 < toks.size() && toks[j + 1].kind == Tok::Colon;
    }
    // The line ending before the closer is found means this cannot be the parenthesized form.
    if (k == Tok::Newline || k == Tok::EndMarker) return false;
  }
  return false;
}

void Parser::with_items(bool parenthesized) {
  while (true) {
    expression();
    if (accept(Tok::As)) {
      const Expr* t = target_element();
      check_target(t, TargetContext::With);
      // After an 'as' target, only ',', ':' or, in the parenthesized form, ')' may follow.
      // Otherwise, as in "as f g", an error is reported.
      if (!at(Tok::Comma) && !at(Tok::Colon) && !(parenthesized && at(Tok::RPar))) fail_here();
    }
    if (panic_ || !accept(Tok::Comma)) break;
    // In the parenthesized form a trailing comma before ')' is allowed.
    if (parenthesized && at(Tok::RPar)) break;
  }
}

const Stmt* Parser::with_statement() {
  const uint32_t begin = cur().begin;
  auto* s = stmt<Block>(StmtKind::With, {});
  s->is_async = accept(Tok::Async);
  advance();  // with
  // toks_ and i_ are the token vector and current index, so the scan starts at this '('.
  if (at(Tok::LPar) && parenthesized_with_items(toks_, i_)) {
    advance();
    with_items(true);
    expect(Tok::RPar);
  } else {
    with_items(false);
  }
  if (!panic_) expect(Tok::Colon);
  s->body = block();
  s->range = span_from(begin);
  return s;
}

const Stmt* Parser::try_statement() {
  const uint32_t begin = cur().begin;
  auto* s = stmt<Try>(StmtKind::Try, {});
  advance();
  expect(Tok::Colon);
  s->body = block();
  std::vector<ExceptHandler> handlers;
  bool any_plain = false, any_star = false;
  while (at(Tok::Except)) {
    ExceptHandler h;
    h.range.begin = cur().begin;
    advance();
    if (at(Tok::Star)) {
      h.is_star = true;
      advance();
    }
    // The check runs before this handler's own flag is set, so the first handler never reports.
    // After "except:", a following "except* E:" reports MixedExcept from its 'except' to its '*'.
    if (h.is_star ? any_plain : any_star) report(ErrorKind::MixedExcept, Range{h.range.begin, prev_end()});
    (h.is_star ? any_star : any_plain) = true;
    // A bare "except:" has no type. except* always parses one, so "except*:" fails inside
    // expression().
    if (!at(Tok::Colon) || h.is_star) {
      h.type = expression();
      // "except A, B:" is reported here.
      if (at(Tok::Comma)) fail_here();  // several types need parentheses
      if (accept(Tok::As)) {
        if (at(Tok::Name)) {
          h.name = text_of(cur());
          advance();
        } else {
          fail_here(ErrorKind::Expected, "a name");
        }
      }
    }
    if (!panic_) expect(Tok::Colon);
    h.body = block();
    h.range.end = prev_end();
    handlers.push_back(h);
  }
  // An 'else' with no handler before it is not consumed here.
  if (at(Tok::Else) && !handlers.empty()) {
    advance();
    expect(Tok::Colon);
    s->orelse = block();
  }
  if (at(Tok::Finally)) {
    advance();
    expect(Tok::Colon);
    s->finalbody = block();
  } else if (handlers.empty()) {
    // A try with neither handlers nor finally is reported at the current token.
    fail_here(ErrorKind::MissingExceptOrFinally);
  }
  s->handlers = arena_.copy(handlers);
  s->range = span_from(begin);
  return s;
}

// match_stmt: "match" subject ':' NEWLINE INDENT case_block+ DEDENT
const Stmt* Parser::match_statement() {
  const uint32_t begin = cur().begin;
  auto* s = stmt<Block>(StmtKind::Match, {});
  advance();
  Expr* subject = star_named_expression();
  // With a comma the subject is a tuple, and starred items are allowed in it, as in "match *a,
  // b:".
  if (at(Tok::Comma)) {
    while (accept(Tok::Comma) && can_start_expression()) star_named_expression();
  } else if (subject->kind == ExprKind::Starred) {
    report(ErrorKind::StarredNotAllowed, subject->range);
  }
  expect(Tok::Colon);
  // After a failed subject or colon the rest of the line is skipped so the newline and indent
  // checks below can still run.
  if (panic_) skip_to_newline();
  std::vector<const Stmt*> body;
  std::vector<Body> cases;
  // Without NEWLINE followed by INDENT the node is returned with no cases and an empty body.
  if (!accept(Tok::Newline) || !at(Tok::Indent)) {
    fail_here(ErrorKind::ExpectedIndentedBlock);
    s->range = span_from(begin);
    return s;
  }
  advance();
  bool any_case = false;
  while (!at(Tok::Dedent) && !at(Tok::EndMarker)) {
    // panic_ is cleared for every line of the block, so an error in one case does not silence the
    // next.
    panic_ = false;
    // 'case' is a soft keyword, recognised by its text rather than by token kind.
    if (!at_soft("case")) {
      fail_here(ErrorKind::Expected, "'case'");
      skip_to_newline();
      accept(Tok::Newline);
      // The indented body under a stray line is consumed and discarded, so its statements are not
      // mistaken for case lines.
      if (at(Tok::Indent)) {  // the body of whatever that was
        advance();
        std::vector<const Stmt*> ignored;
        statements_until_dedent(ignored);
        accept(Tok::Dedent);
      }
      continue;
    }
    any_case = true;
    // Each case overwrites has_irrefutable_case below, so after the loop it describes only the
    // last case parsed.
    advance();
    // `case _:` and `case name:` match any subject; a guard would follow
    // the name, not the colon.
    s->has_irrefutable_case = at(Tok::Name) && peek() == Tok::Colon;
    // The patterns are checked and not stored.
    patterns();
    if (!panic_ && accept(Tok::If)) named_expression();
    if (!panic_) expect(Tok::Colon);
    const Body case_body = block();
    cases.push_back(case_body);
    // Each case body is kept on its own in cases and also appended, in order, to the single flat
    // body list.
    for (const Stmt* st : case_body) body.push_back(st);
  }
  // An indented block with no 'case' line at all is reported.
  if (!any_case) fail_here(ErrorKind::Expected, "'case'");
  accept(Tok::Dedent);
  // panic_ is cleared so the statement after the match starts fresh.
  panic_ = false;
  s->body = list(body);
  s->cases = arena_.copy(cases);
  s->range = span_from(begin);
  return s;
}

// type_params: '[' type_param (',' type_param)* [','] ']' (PEP 695, PEP 696)
void Parser::type_params() {
  advance();  // [
  // An empty "[]" is reported, and expect() then consumes the ']'.
  if (at(Tok::RSqb)) fail_here(ErrorKind::Expected, "a type parameter");
  while (!panic_ && !at(Tok::RSqb)) {
    // single_star separates "*Ts" from "**P". Only a '*' parameter's default is parsed with
    // star_expression, as in "*Ts = *tuple[int]".
    const bool starred = at(Tok::Star) || at(Tok::DoubleStar);
    const bool single_star = at(Tok::Star);
    if (starred) advance();
    if (!at(Tok::Name)) {
      fail_here(ErrorKind::Expected, "a type parameter name");
      break;
    }
    advance();
    // A bound or constraint, as in "T: int", is accepted only on unstarred parameters.
    if (!starred && accept(Tok::Colon)) expression();
    if (accept(Tok::Equal)) single_star ? star_expression() : expression();
    // A trailing comma is allowed: after "[T," the loop sees ']' and ends.
    if (!accept(Tok::Comma)) break;
  }
  expect(Tok::RSqb);
}

// The parameter list of a def (with annotations) or a lambda (without),
// with the ordering rules of positional-only, keyword-only, default and
// variadic parameters (PEP 570, PEP 3102).
uint32_t Parser::parameters(bool annotations, Tok closer) {
  // Flags track what has been seen so far. The result counts every plain name without a default,
  // keyword-only ones included. "def f(a, b=1, *, c)" returns 2, for a and c.
  uint32_t required = 0;
  bool any = false, slash = false, star = false, bare_star = false, kwargs = false, defaults = false;
  bool named_after_star = false;
  while (!at(closer) && !panic_) {
    // Nothing may follow "**kwargs". This is checked when the next item starts, as in "**k, a".
    if (kwargs) {
      fail_here(ErrorKind::ArgumentsAfterDoubleStar);
      break;
    }
    if (at(Tok::Slash)) {
      // '/' needs at least one parameter before it, may appear once, and must come before '*'.
      if (!any || slash || star) {
        fail_here(ErrorKind::SlashPosition);
        break;
      }
      slash = true;
      advance();
    } else if (at(Tok::Star)) {
      if (star) {
        fail_here();
        break;
      }
      star = true;
      advance();
      if (at(Tok::Name)) {
        advance();
        // The '*' parameter's annotation is a star_expression, allowing "*args: *Ts".
        if (annotations && accept(Tok::Colon)) star_expression();
        // A "*args" with '=' after it is reported.
        if (at(Tok::Equal)) fail_here();
      } else {
        bare_star = true;
      }
    } else if (at(Tok::DoubleStar)) {
      advance();
      if (!at(Tok::Name)) {
        fail_here(ErrorKind::Expected, "a parameter name");
        break;
      }
      advance();
      if (annotations && accept(Tok::Colon)) expression();
      if (at(Tok::Equal)) fail_here();
      kwargs = true;
    } else if (at(Tok::Name)) {
      advance();
      any = true;
      if (star) named_after_star = true;
      if (annotations && accept(Tok::Colon)) expression();
      if (accept(Tok::Equal)) {
        expression();
        defaults = true;
      } else {
        ++required;
        // A required positional parameter after one with a default is reported, as in "def f(a=1,
        // b)". After '*' this is allowed.
        if (defaults && !star) report(ErrorKind::DefaultArgumentOrder, Range{toks_[i_ - 1].begin, prev_end()});
      }
    } else {
      fail_here();
      break;
    }
    // A bare '*' needs a named parameter after it. The check runs after each item, so "def f(*):",
    // "def f(*,)" and "def f(*, **k)" all fail here.
    if (bare_star && !named_after_star && (at(closer) || (at(Tok::Comma) && (peek() == closer || peek() == Tok::DoubleStar)))) {
      fail_here(ErrorKind::NamedArgumentsAfterBareStar);
      break;
    }
    // Without a comma the loop ends, and the caller expects the closer.
    if (!accept(Tok::Comma)) break;
  }
  return required;
}

}  // namespace tessan::pysyntax::detail
