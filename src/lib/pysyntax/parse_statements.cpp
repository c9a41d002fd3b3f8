// Statement dispatch and the simple statements.
#include "lib/pysyntax/parser_impl.h"

namespace tessan::pysyntax::detail {

// Compound statements are picked by their first token and everything else goes to
// simple_statements. Soft keywords need more context: `async` counts only before `def`, `for` or
// `with`, and `match` counts only when looks_like_match agrees.
void Parser::statement(std::vector<const Stmt*>& out) {
  switch (kind()) {
    case Tok::Def: out.push_back(function_def({}, cur().begin)); return;
    case Tok::Class: out.push_back(class_def({}, cur().begin)); return;
    case Tok::At: out.push_back(decorated()); return;
    case Tok::If: out.push_back(if_statement()); return;
    case Tok::While: out.push_back(while_statement()); return;
    case Tok::For: out.push_back(for_statement()); return;
    case Tok::With: out.push_back(with_statement()); return;
    case Tok::Try: out.push_back(try_statement()); return;
    case Tok::Async:
      // cur() is still the `async` token here, so its offset becomes the start of the definition's
      // range.
      if (peek() == Tok::Def) return out.push_back(function_def({}, cur().begin));
      if (peek() == Tok::For) return out.push_back(for_statement());
      if (peek() == Tok::With) return out.push_back(with_statement());
      // Any other token after `async` is left to the simple-statement path below.
      break;
    case Tok::Name:
      // `match` is also an ordinary name (`match = 1`, or `match(x)` on a line not ending in `:`),
      // so both tests must pass before it is read as a match statement.
      if (at_soft("match") && looks_like_match()) return out.push_back(match_statement());
      break;
    default:
      break;
  }
  simple_statements(out);
}

// Reads `a; b; c` up to and including the NEWLINE, appending one node per statement read. The loop
// stops when a statement has no `;` after it, or when the `;` is followed directly by NEWLINE.
void Parser::simple_statements(std::vector<const Stmt*>& out) {
  while (true) {
    const uint32_t begin = cur().begin;
    const Stmt* s = simple_statement();
    // After an error the rest of the logical line is dropped. A null result is replaced by an
    // Error node spanning from `begin`, so the statement still has an entry in `out`.
    if (panic_) {
      skip_to_newline();
      out.push_back(s ? s : stmt<Stmt>(StmtKind::Error, span_from(begin)));
      break;
    }
    out.push_back(s);
    if (!accept(Tok::Semi)) break;
    // A trailing `;` before NEWLINE is accepted, so `pass;` gives one statement.
    if (at(Tok::Newline)) break;
  }
  // Leftover text without a `;`, as in `x = 1 y`, is an error. After a panic exit, fail_here
  // records nothing, because report ignores calls while panic_ is set.
  if (!at(Tok::Newline)) {
    fail_here();
    skip_to_newline();
  }
  // This is accept and not expect because skipping may have stopped at EndMarker.
  accept(Tok::Newline);
}

// Only Return keeps its expression in the tree. Raise, Assert, Global, Nonlocal and type aliases
// build bare Stmt nodes: their expressions are parsed for syntax only.
const Stmt* Parser::simple_statement() {
  const uint32_t begin = cur().begin;
  switch (kind()) {
    case Tok::Pass: advance(); return stmt<Stmt>(StmtKind::Pass, span_from(begin));
    case Tok::Break: advance(); return stmt<Stmt>(StmtKind::Break, span_from(begin));
    case Tok::Continue: advance(); return stmt<Stmt>(StmtKind::Continue, span_from(begin));
    case Tok::Return: {
      advance();
      // A bare `return` (followed by `;` or NEWLINE) leaves value null.
      const Expr* value = can_start_expression() ? star_expressions() : nullptr;
      auto* s = stmt<Return>(StmtKind::Return, span_from(begin));
      s->value = value;
      return s;
    }
    case Tok::Import: return import_name();
    case Tok::From: return import_from();
    case Tok::Raise:
      advance();
      if (can_start_expression()) {
        expression();
        if (accept(Tok::From)) expression();
      }
      return stmt<Stmt>(StmtKind::Raise, span_from(begin));
    case Tok::Global: return names_statement(StmtKind::Global);
    case Tok::Nonlocal: return names_statement(StmtKind::Nonlocal);
    case Tok::Del: return del_statement();
    case Tok::Assert:
      advance();
      expression();
      if (accept(Tok::Comma)) expression();
      return stmt<Stmt>(StmtKind::Assert, span_from(begin));
    case Tok::Name:
      // `type` starts an alias only when a second name follows it, so `type(x)` and `type = 3`
      // stay expression statements.
      if (peek() == Tok::Name && at_soft("type")) return type_alias();
      break;
    default:
      break;
  }
  return expression_statement();
}

// Assignments of every form, and expression statements.
const Stmt* Parser::expression_statement() {
  const uint32_t begin = cur().begin;
  // The first expression is read before the form is known. The token after it picks the form: `:`
  // gives AnnAssign, an augmented operator gives AugAssign, `=` gives Assign, and anything else
  // gives a plain expression statement.
  Expr* first = at(Tok::Yield) ? yield_expression() : star_expressions();
  if (at(Tok::Colon)) {
    advance();
    // `x, y: int` gets its own message, and other targets such as `f(): int` get a general one.
    // The annotation and value are still read, so the node spans the whole statement.
    if (first->kind == ExprKind::Tuple) {
      report(ErrorKind::OnlySingleTargetAnnotated, first->range);
    } else if (first->kind != ExprKind::Name && first->kind != ExprKind::Attribute &&
               first->kind != ExprKind::Subscript) {
      report(ErrorKind::IllegalAnnotationTarget, first->range);
    }
    const Expr* annotation = expression();
    const Expr* value = nullptr;
    // Without `=`, as in `x: int`, value stays null.
    if (accept(Tok::Equal)) value = at(Tok::Yield) ? yield_expression() : star_expressions();
    auto* s = stmt<AnnAssign>(StmtKind::AnnAssign, span_from(begin));
    s->target = first;
    s->annotation = annotation;
    s->value = value;
    return s;
  }
  if (is_augassign(kind())) {
    advance();
    if (first->kind != ExprKind::Name && first->kind != ExprKind::Attribute && first->kind != ExprKind::Subscript) {
      report(ErrorKind::IllegalAugmentedTarget, first->range);
    }
    const Expr* value = at(Tok::Yield) ? yield_expression() : star_expressions();
    auto* s = stmt<AugAssign>(StmtKind::AugAssign, span_from(begin));
    s->target = first;
    s->value = value;
    return s;
  }
  // In a chain, every operand but the last is a target. For `a = b = f()`, targets starts as [a];
  // the first `=` reads b, which is pushed because another `=` follows; the second `=` reads f(),
  // which becomes the value.
  if (at(Tok::Equal)) {
    std::vector<const Expr*> targets{first};
    Expr* value = first;
    while (accept(Tok::Equal)) {
      value = at(Tok::Yield) ? yield_expression() : star_expressions();
      if (at(Tok::Equal)) targets.push_back(value);
    }
    // Targets are checked only once the whole chain is read. check_target stops once panic is set,
    // so only the first bad target is reported.
    for (const Expr* t : targets) check_target(t, TargetContext::Assign);
    auto* s = stmt<Assign>(StmtKind::Assign, span_from(begin));
    s->targets = list(targets);
    s->value = value;
    return s;
  }
  auto* s = stmt<ExprStmt>(StmtKind::Expr, span_from(begin));
  s->value = first;
  return s;
}

// dotted_name: NAME ('.' NAME)*; the text is taken from the source when the
// parts are written without blanks, else joined in the arena.
std::string_view Parser::dotted_name() {
  // An empty view is returned when no name starts here.
  if (!at(Tok::Name)) {
    fail_here(ErrorKind::Expected, "a module name");
    return {};
  }
  const uint32_t begin = cur().begin;
  bool contiguous = true;
  std::string joined(text_of(cur()));
  advance();
  while (at(Tok::Dot) && peek() == Tok::Name) {
    // `contiguous` survives only if every dot touches both the name before it and the name after
    // it. So `a.b` is sliced from text_, while `a . b` is returned as the arena copy `a.b`.
    contiguous = contiguous && cur().begin == prev_end() && toks_[i_ + 1].begin == cur().end;
    advance();
    joined += '.';
    joined += text_of(cur());
    advance();
  }
  // A trailing dot, as in `import a.`, is consumed and the error is reported at the token after
  // it.
  if (at(Tok::Dot)) {
    advance();
    fail_here(ErrorKind::Expected, "a name");
  }
  if (contiguous) return text_.substr(begin, prev_end() - begin);
  return arena_.copy(joined);
}

const Stmt* Parser::import_name() {
  const uint32_t begin = cur().begin;
  advance();
  std::vector<Alias> names;
  do {
    Alias a;
    a.range.begin = cur().begin;
    a.name = dotted_name();
    import_asname(a);
    a.range.end = prev_end();
    names.push_back(a);
  } while (!panic_ && accept(Tok::Comma));
  auto* s = stmt<Import>(StmtKind::Import, span_from(begin));
  s->names = arena_.copy(names);
  return s;
}

// The name after `as` in an import, when there is an `as`.
void Parser::import_asname(Alias& alias) {
  if (!accept(Tok::As)) return;
  if (at(Tok::Name)) {
    alias.asname = text_of(cur());
    advance();
  } else {
    fail_here(ErrorKind::Expected, "a name");
  }
}

const Stmt* Parser::import_from() {
  const uint32_t begin = cur().begin;
  advance();
  uint32_t level = 0;
  // The tokenizer gives `...` as one Ellipsis token, which counts as three levels: `from ...x
  // import y` has level 3.
  while (at(Tok::Dot) || at(Tok::Ellipsis)) {
    level += at(Tok::Dot) ? 1 : 3;
    advance();
  }
  std::string_view module;
  // The module name is optional only for relative imports. `from . import x` leaves module empty,
  // while `from import x` has level 0 and fails in dotted_name.
  if (level == 0 || !at(Tok::Import)) module = dotted_name();
  expect(Tok::Import);
  std::vector<Alias> names;
  if (!panic_) {
    if (at(Tok::Star)) {
      names.push_back(Alias{"*", {}, cur_range()});
      advance();
    } else {
      const bool parens = accept(Tok::LPar);
      while (true) {
        if (!at(Tok::Name)) {
          fail_here(ErrorKind::Expected, "a name");
          break;
        }
        Alias a;
        a.range.begin = cur().begin;
        a.name = text_of(cur());
        advance();
        import_asname(a);
        a.range.end = prev_end();
        names.push_back(a);
        if (!accept(Tok::Comma)) break;
        // With parentheses a trailing comma is allowed, as in `from m import (a, b,)`.
        if (parens && at(Tok::RPar)) break;
        // Without parentheses, a comma that is not followed by a name means a trailing comma or
        // junk, as in `from m import a,`.
        if (!parens && !at(Tok::Name)) {
          fail_here(ErrorKind::InvalidSyntax);  // a trailing comma needs parentheses
          break;
        }
      }
      if (parens) expect(Tok::RPar);
    }
  }
  auto* s = stmt<ImportFrom>(StmtKind::ImportFrom, span_from(begin));
  s->module = module;
  s->level = level;
  s->names = arena_.copy(names);
  return s;
}

const Stmt* Parser::names_statement(StmtKind k) {
  const uint32_t begin = cur().begin;
  advance();
  do {
    if (!at(Tok::Name)) {
      fail_here(ErrorKind::Expected, "a name");
      break;
    }
    // The names are only checked, not stored: the node holds just the kind and the range.
    advance();
  } while (accept(Tok::Comma));
  return stmt<Stmt>(k, span_from(begin));
}

const Stmt* Parser::del_statement() {
  const uint32_t begin = cur().begin;
  advance();
  while (true) {
    const Expr* e = target_element();
    check_target(e, TargetContext::Delete);
    // A comma followed by something that cannot start an expression ends the list, so `del a, b,`
    // accepts the trailing comma.
    if (!accept(Tok::Comma) || !can_start_expression()) break;
  }
  // Anything else left on the line, as in `del a b`, fails here.
  if (!at(Tok::Semi) && !at(Tok::Newline)) fail_here();
  return stmt<Stmt>(StmtKind::Delete, span_from(begin));
}

// `type Name[params] = value` (PEP 695).
const Stmt* Parser::type_alias() {
  const uint32_t begin = cur().begin;
  advance();
  // simple_statement calls this only when peek() is a Name, so this token is known to be the alias
  // name.
  advance();  // the alias name
  if (at(Tok::LSqb)) type_params();
  expect(Tok::Equal);
  expression();
  return stmt<Stmt>(StmtKind::TypeAlias, span_from(begin));
}

// `match` is a soft keyword: it starts a match statement when an expression
// follows it and its logical line ends with ':'.
bool Parser::looks_like_match() const {
  // The subject must start with one of the tokens can_start_expression accepts.
  const Tok next = peek();
  switch (next) {
    case Tok::Name: case Tok::Number: case Tok::String: case Tok::FStringStart:
    case Tok::None: case Tok::True: case Tok::False: case Tok::Not: case Tok::Lambda:
    case Tok::Await: case Tok::LPar: case Tok::LSqb: case Tok::LBrace: case Tok::Minus:
    case Tok::Plus: case Tok::Tilde: case Tok::Star: case Tok::Ellipsis:
      break;
    default:
      return false;
  }
  // Scans to the end of the logical line. j starts at i_ + 1, so toks_[j - 1] is at least the
  // `match` token itself. For `match x:` the last token is `:`, which gives true; for `match (x)`
  // it is `)`, which gives false.
  size_t j = i_ + 1;
  while (j < toks_.size() && toks_[j].kind != Tok::Newline && toks_[j].kind != Tok::EndMarker) ++j;
  return toks_[j - 1].kind == Tok::Colon;
}

}  // namespace tessan::pysyntax::detail
