// The recursive-descent parser behind `parse_module` (internal).
//
// Recovery model: the first error inside a statement puts the parser in
// panic mode, in which further errors are not recorded and parse functions
// still return well-formed (possibly Error) nodes without consuming a
// NEWLINE; the statement loop then skips to the end of the logical line and
// leaves panic mode. A token the tokenizer already reported is "flagged":
// meeting it where it does not fit enters panic mode silently.
#pragma once

#include <string_view>
#include <vector>

#include "lib/pysyntax/arena.h"
#include "lib/pysyntax/errors.h"
#include "lib/pysyntax/token.h"
#include "lib/pysyntax/tree.h"

namespace tessan::pysyntax::detail {

/// Where a target appears, for the checks and messages that differ.
enum class TargetContext : uint8_t { Assign, Delete, For, With, Comprehension };

class Parser {
 public:
  Parser(std::string_view text, const std::vector<Token>& tokens, Arena& arena, std::vector<SyntaxError>& errors)
      : text_(text), toks_(tokens), arena_(arena), errors_(errors) {}

  Body parse_file();

  // Nesting bound on recursive expression/pattern parsing. The tokenizer
  // already rejects more than 200 nested brackets; this bound keeps hostile
  // input (100000 brackets, long unary chains) from exhausting the stack.
  static constexpr int kMaxDepth = 400;

 private:
  friend class DepthGuard;

  // ---- tokens
  const Token& cur() const { return toks_[i_]; }
  Tok kind() const { return toks_[i_].kind; }
  Tok peek(size_t n = 1) const { return i_ + n < toks_.size() ? toks_[i_ + n].kind : Tok::EndMarker; }
  std::string_view text_of(const Token& t) const { return text_.substr(t.begin, t.end - t.begin); }
  bool at(Tok k) const { return kind() == k; }
  bool at_soft(std::string_view word) const { return at(Tok::Name) && text_of(cur()) == word; }
  void advance() {
    if (toks_[i_].kind != Tok::EndMarker) ++i_;
  }
  bool accept(Tok k) {
    if (!at(k)) return false;
    advance();
    return true;
  }
  bool expect(Tok k);
  /// End of the last consumed token that has text of its own (NEWLINE,
  /// INDENT and DEDENT are not part of any node's range).
  uint32_t prev_end() const {
    for (size_t j = i_; j > 0; --j) {
      const Tok k = toks_[j - 1].kind;
      if (k != Tok::Newline && k != Tok::Indent && k != Tok::Dedent) return toks_[j - 1].end;
    }
    return 0;
  }
  Range cur_range() const { return Range{cur().begin, cur().end}; }
  Range span_from(uint32_t begin) const { return Range{begin, std::max(begin, prev_end())}; }
  bool can_start_expression() const;
  void skip_to_newline();

  // ---- errors
  void report(ErrorKind kind, Range range, std::string_view detail = {});
  void fail_here(ErrorKind kind = ErrorKind::InvalidSyntax, std::string_view detail = {});

  // ---- nodes
  template <class T>
  T* expr(ExprKind k, Range r) {
    T* e = arena_.make<T>();
    e->kind = k;
    e->range = r;
    return e;
  }
  Expr* error_expr() { return expr<Expr>(ExprKind::Error, Range{cur().begin, cur().begin}); }
  template <class T>
  T* stmt(StmtKind k, Range r) {
    T* s = arena_.make<T>();
    s->kind = k;
    s->range = r;
    return s;
  }
  template <class T>
  NodeList<T> list(const std::vector<const T*>& items) {
    return arena_.copy(items);
  }

  // ---- statements (parse_statements.cpp, parse_compound.cpp)
  void statements_until_dedent(std::vector<const Stmt*>& out);
  void statement(std::vector<const Stmt*>& out);
  void simple_statements(std::vector<const Stmt*>& out);
  const Stmt* simple_statement();
  const Stmt* expression_statement();
  const Stmt* import_name();
  const Stmt* import_from();
  std::string_view dotted_name();
  void import_asname(Alias& alias);
  const Stmt* del_statement();
  const Stmt* names_statement(StmtKind kind);
  const Stmt* type_alias();
  bool looks_like_match() const;
  Body block();
  const Stmt* decorated();
  const Stmt* function_def(NodeList<Expr> decorators, uint32_t begin);
  const Stmt* class_def(NodeList<Expr> decorators, uint32_t begin);
  const Stmt* if_statement();
  const Stmt* while_statement();
  const Stmt* for_statement();
  const Stmt* with_statement();
  void with_items(bool parenthesized);
  const Stmt* try_statement();
  const Stmt* match_statement();
  void definition_name(std::string_view& name, Range& name_range, std::string_view what);
  void type_params();
  /// Reads a parameter list up to `closer`; returns how many parameters a
  /// call must pass.
  uint32_t parameters(bool annotations, Tok closer);

  // ---- expressions (parse_expressions.cpp, parse_atoms.cpp)
  Expr* star_expressions();
  Expr* star_expression();
  Expr* starred_bitwise_or();
  Expr* star_named_expression();
  Expr* named_expression();
  Expr* expression();
  Expr* yield_expression();
  Expr* lambda();
  Expr* disjunction();
  Expr* conjunction();
  Expr* inversion();
  Expr* comparison();
  Expr* binary(int min_precedence);
  Expr* factor();
  Expr* power();
  Expr* primary();
  Expr* atom();
  Expr* strings();
  void fstring();
  void replacement_field();
  Expr* parenthesized();
  Expr* bracketed_list();
  Expr* braced();
  void comprehension_clauses();
  Call* call(Expr* func);
  void arguments(std::vector<const Expr*>& args, std::vector<Keyword>& keywords, bool allow_generator);
  Expr* subscript(Expr* value);
  Expr* slice_item();
  Expr* too_deep();

  // ---- targets (targets.cpp)
  Expr* target_list(TargetContext ctx);
  Expr* target_element();
  void check_target(const Expr* e, TargetContext ctx);

  // ---- patterns (parse_patterns.cpp)
  void patterns();
  void pattern();
  void or_pattern();
  void closed_pattern();
  void sequence_pattern_items(Tok closer);
  void mapping_pattern();
  void class_pattern_arguments();
  void literal_number_pattern();

  std::string_view text_;
  const std::vector<Token>& toks_;
  Arena& arena_;
  std::vector<SyntaxError>& errors_;
  size_t i_ = 0;
  bool panic_ = false;
  int depth_ = 0;
};

/// Counts one level of recursion for the scope of a parse function.
class DepthGuard {
 public:
  explicit DepthGuard(Parser& p) : p_(p) { ok_ = ++p_.depth_ <= Parser::kMaxDepth; }
  ~DepthGuard() { --p_.depth_; }
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;
  bool ok() const { return ok_; }

 private:
  Parser& p_;
  bool ok_;
};

}  // namespace tessan::pysyntax::detail
