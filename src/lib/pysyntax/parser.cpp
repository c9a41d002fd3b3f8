/*
 * Runs a whole parse and holds the parser's error, recovery and statement-loop code. parse_module
 * copies the text into heap memory owned by the Module, so the views held by tokens, tree and
 * errors stay valid across moves. It then tokenizes that copy into the shared error list, runs
 * Parser::parse_file, and orders and deduplicates the errors. report and fail_here enforce the
 * panic rule: only the first error of a statement is recorded. statements_until_dedent and block
 * clear panic at statement boundaries.
 */
#include "lib/pysyntax/parser.h"

#include <algorithm>

#include "lib/pysyntax/parser_impl.h"
#include "lib/pysyntax/tokenizer.h"

namespace tessan::pysyntax {

Module parse_module(std::string_view text) {
  Module m;
  m.text_ = std::make_unique<std::string>(text);
  const std::string_view own = *m.text_;
  // Tokenizer errors enter errors_ before any parser error.
  const std::vector<Token> tokens = tokenize(own, m.errors_);
  detail::Parser parser(own, tokens, m.arena_, m.errors_);
  m.body_ = parser.parse_file();
  // Source order, one error per start offset (the first one reported).
  std::stable_sort(m.errors_.begin(), m.errors_.end(),
                   [](const SyntaxError& a, const SyntaxError& b) { return a.range.begin < b.range.begin; });
  m.errors_.erase(std::unique(m.errors_.begin(), m.errors_.end(),
                              [](const SyntaxError& a, const SyntaxError& b) {
                                return a.range.begin == b.range.begin;
                              }),
                  m.errors_.end());
  return m;
}

namespace detail {

bool Parser::expect(Tok k) {
  if (accept(k)) return true;
  fail_here(ErrorKind::Expected, spelling(k));
  return false;
}

void Parser::report(ErrorKind kind, Range range, std::string_view detail) {
  // The first error sets panic_, which silences every later report until a statement loop clears
  // it.
  if (panic_) return;
  panic_ = true;
  errors_.push_back(SyntaxError{describe(kind, detail), range});
}

void Parser::fail_here(ErrorKind kind, std::string_view detail) {
  // The tokenizer already reported this token, so panic is entered without a second message.
  if (cur().flagged) {
    panic_ = true;
    return;
  }
  report(kind, cur_range(), detail);
}

void Parser::skip_to_newline() {
  while (!at(Tok::Newline) && !at(Tok::EndMarker)) advance();
}

bool Parser::can_start_expression() const {
  switch (kind()) {
    case Tok::Name: case Tok::Number: case Tok::String: case Tok::FStringStart:
    case Tok::None: case Tok::True: case Tok::False: case Tok::Not: case Tok::Lambda:
    case Tok::Await: case Tok::LPar: case Tok::LSqb: case Tok::LBrace: case Tok::Minus:
    case Tok::Plus: case Tok::Tilde: case Tok::Star: case Tok::Ellipsis:
      return true;
    default:
      return false;
  }
}

Body Parser::parse_file() {
  std::vector<const Stmt*> out;
  while (!at(Tok::EndMarker)) {
    if (at(Tok::Dedent)) {  // cannot happen with a balanced token stream
      advance();
      continue;
    }
    statements_until_dedent(out);
  }
  return list(out);
}

void Parser::statements_until_dedent(std::vector<const Stmt*>& out) {
  bool previous_failed = false;
  while (!at(Tok::Dedent) && !at(Tok::EndMarker)) {
    const size_t before_errors = errors_.size();
    // Each statement starts outside panic. The error count is kept so that failures can be
    // detected even after block() has cleared panic_.
    panic_ = false;
    if (at(Tok::Indent)) {
      // An indented block where none may start. After a statement that
      // failed, it is most likely that statement's body: read it quietly.
      if (!previous_failed) fail_here(ErrorKind::UnexpectedIndent);
      const uint32_t begin = cur().begin;
      advance();
      std::vector<const Stmt*> ignored;
      statements_until_dedent(ignored);
      accept(Tok::Dedent);
      // The stray block becomes one Error node, and its statements are discarded.
      out.push_back(stmt<Stmt>(StmtKind::Error, span_from(begin)));
      previous_failed = true;
      continue;
    }
    const size_t before = i_;
    statement(out);
    // If no token was consumed, the loop would never end. So at least one token is consumed here,
    // and the rest of the line is skipped.
    if (i_ == before) {
      fail_here();
      advance();
      skip_to_newline();
      accept(Tok::Newline);
    }
    // Both tests are needed. A flagged token sets panic without adding an error, and a compound
    // statement whose body failed may end with panic_ already cleared by block().
    previous_failed = panic_ || errors_.size() != before_errors;
  }
}

Body Parser::block() {
  // If the header failed, the rest of its line is skipped so that the body can still be read.
  if (panic_) skip_to_newline();
  std::vector<const Stmt*> out;
  if (accept(Tok::Newline)) {
    if (!at(Tok::Indent)) {
      fail_here(ErrorKind::ExpectedIndentedBlock);
      // No Error node is made here; the missing body yields an empty Body.
      return {};
    }
    advance();
    statements_until_dedent(out);
    accept(Tok::Dedent);
  } else {
    // A body on the header's own line, as in `if x: pass`.
    simple_statements(out);
  }
  panic_ = false;  // a statement boundary
  return list(out);
}

}  // namespace detail
}  // namespace tessan::pysyntax
