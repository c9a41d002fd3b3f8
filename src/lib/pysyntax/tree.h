// The syntax tree of one Python module.
//
// Every node carries `range`, the half-open byte range [begin, end) of its
// source text in the module text exactly as given to `parse_module` (a
// byte-order mark, when present, occupies bytes 0-2). Use `LineIndex`
// (line_index.h) to turn offsets into 1-based lines and character columns.
//
// What the tree spells out. Statements: function and class definitions,
// assignments (plain, annotated, augmented), `if` with its `elif`/`else`
// clauses, `try` with handlers/`else`/`finally`, `import`, `from ... import`,
// `return`, expression statements; loops, `with` and `match` keep their
// bodies; everything else (`pass`, `del`, `global`, `raise`, `assert`,
// `type`, ...) is a bare `Stmt` of its kind with its range. Expressions:
// names, attribute accesses, calls (callee, positional arguments, keyword
// arguments), subscripts, starred expressions, tuples/lists/sets, strings;
// every other expression is an `Expr` of its kind with only its range.
//
// Nodes live in an arena owned by the `Module` (parser.h) and stay valid as
// long as it does; names are views into the module text (not normalised to
// NFKC). Node fields that may be absent are null pointers or empty spans.
//
// Walking: the nesting of statements is bounded (at most 100 levels of
// indentation), but a chain of trailers such as `a.b.c...` or `f()()()...`
// nests `value`/`func` as deep as the chain is long: walk such chains with a
// loop or a depth bound, not unbounded recursion.
//
// Recovery: when the text has errors, the tree still holds every statement
// that could be read. A statement whose text could not be parsed becomes a
// `Stmt` of kind `StmtKind::Error` covering what was skipped; an expression
// that could not be read becomes an `Expr` of kind `ExprKind::Error`.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "lib/pysyntax/token.h"

namespace tessan::pysyntax {

struct Expr;
struct Stmt;

/// A sequence of nodes owned by the module's arena.
template <class T>
using NodeList = std::span<const T* const>;
using Body = NodeList<Stmt>;

// ---------------------------------------------------------------- expressions

enum class ExprKind : uint8_t {
  Name,          // Name
  Attribute,     // Attribute
  Call,          // Call
  Subscript,     // Subscript
  Starred,       // Starred
  Tuple,         // Sequence
  List,          // Sequence
  Set,           // Sequence
  String,        // String (one or more adjacent string literals, f-strings included)
  // Opaque kinds: an `Expr` with only its range.
  Number, True, False, None, Ellipsis, Dict, ListComp, SetComp, DictComp,
  Generator, BinaryOp, UnaryOp, BoolOp, Compare, Lambda, Conditional,
  NamedExpr, Await, Yield, YieldFrom, Slice, Error,
};

struct Expr {
  ExprKind kind;
  /// Whether the expression stands directly in parentheses, as in `(a)`.
  bool parenthesized = false;
  Range range;

  /// This node as its concrete type when `kind` matches, else null:
  /// `if (auto* call = e->as<Call>()) ...`.
  template <class T>
  const T* as() const {
    return T::matches(kind) ? static_cast<const T*>(this) : nullptr;
  }
};

/// `id`
struct Name : Expr {
  std::string_view id;
  static bool matches(ExprKind k) { return k == ExprKind::Name; }
};

/// `value.attr`
struct Attribute : Expr {
  const Expr* value = nullptr;
  std::string_view attr;
  Range attr_range;
  static bool matches(ExprKind k) { return k == ExprKind::Attribute; }
};

/// One keyword argument `arg=value`, or `**value` when `arg` is empty.
struct Keyword {
  std::string_view arg;
  const Expr* value = nullptr;
  Range range;
};

/// `func(args..., keywords...)`. Positional arguments keep their order
/// (starred ones as `Starred`); a lone generator argument is a Generator.
struct Call : Expr {
  const Expr* func = nullptr;
  NodeList<Expr> args;
  std::span<const Keyword> keywords;
  static bool matches(ExprKind k) { return k == ExprKind::Call; }
};

/// `value[slice]`; a subscript with several items has a Tuple as `slice`.
struct Subscript : Expr {
  const Expr* value = nullptr;
  const Expr* slice = nullptr;
  static bool matches(ExprKind k) { return k == ExprKind::Subscript; }
};

/// `*value`
struct Starred : Expr {
  const Expr* value = nullptr;
  static bool matches(ExprKind k) { return k == ExprKind::Starred; }
};

/// A tuple, list or set display: `kind` tells which.
struct Sequence : Expr {
  NodeList<Expr> elts;
  static bool matches(ExprKind k) {
    return k == ExprKind::Tuple || k == ExprKind::List || k == ExprKind::Set;
  }
};

/// One or more adjacent string literals. `is_bytes` for b'' literals;
/// `has_fstring` when any part is an f-string. The value is not decoded.
struct String : Expr {
  bool is_bytes = false;
  bool has_fstring = false;
  static bool matches(ExprKind k) { return k == ExprKind::String; }
};

// ----------------------------------------------------------------- statements

enum class StmtKind : uint8_t {
  FunctionDef,   // FunctionDef
  ClassDef,      // ClassDef
  Assign,        // Assign
  AnnAssign,     // AnnAssign
  AugAssign,     // AugAssign
  If,            // If
  Try,           // Try
  Import,        // Import
  ImportFrom,    // ImportFrom
  Return,        // Return
  Expr,          // ExprStmt
  For,           // Block
  While,         // Block
  With,          // Block
  Match,         // Block (the body holds the statements of every case)
  // Opaque kinds: a `Stmt` with only its range.
  Pass, Break, Continue, Delete, Global, Nonlocal, Raise, Assert, TypeAlias,
  Error,
};

struct Stmt {
  StmtKind kind;
  Range range;

  template <class T>
  const T* as() const {
    return T::matches(kind) ? static_cast<const T*>(this) : nullptr;
  }
};

/// `def name(...) -> returns: body`, plain or `async`.
struct FunctionDef : Stmt {
  std::string_view name;
  Range name_range;
  bool is_async = false;
  NodeList<Expr> decorators;
  const Expr* returns = nullptr;  // the return annotation, when written
  /// Parameters a call must pass: named ones without a default, other than
  /// `*args` and `**kwargs`.
  uint32_t required_parameters = 0;
  Body body;
  static bool matches(StmtKind k) { return k == StmtKind::FunctionDef; }
};

/// `class name(bases..., keywords...): body`
struct ClassDef : Stmt {
  std::string_view name;
  Range name_range;
  NodeList<Expr> decorators;
  NodeList<Expr> bases;
  std::span<const Keyword> keywords;
  Body body;
  static bool matches(StmtKind k) { return k == StmtKind::ClassDef; }
};

/// `targets[0] = targets[1] = ... = value`
struct Assign : Stmt {
  NodeList<Expr> targets;
  const Expr* value = nullptr;
  static bool matches(StmtKind k) { return k == StmtKind::Assign; }
};

/// `target: annotation = value`; `value` is null when absent.
struct AnnAssign : Stmt {
  const Expr* target = nullptr;
  const Expr* annotation = nullptr;
  const Expr* value = nullptr;
  static bool matches(StmtKind k) { return k == StmtKind::AnnAssign; }
};

/// `target op= value`
struct AugAssign : Stmt {
  const Expr* target = nullptr;
  const Expr* value = nullptr;
  static bool matches(StmtKind k) { return k == StmtKind::AugAssign; }
};

/// One `if` or `elif` clause.
struct IfClause {
  const Expr* test = nullptr;
  Body body;
  Range range;
};

/// `if`, then any `elif` clauses, then an optional `else`: `clauses[0]` is
/// the `if`, the rest are the `elif`s in order (kept flat, so a long `elif`
/// chain does not nest).
struct If : Stmt {
  std::span<const IfClause> clauses;
  bool has_else = false;
  Body orelse;
  static bool matches(StmtKind k) { return k == StmtKind::If; }
};

/// `except type as name: body` (`except*` when `is_star`); `type` is null
/// for a bare `except:` and `name` empty without `as`.
struct ExceptHandler {
  const Expr* type = nullptr;
  std::string_view name;
  bool is_star = false;
  Body body;
  Range range;
};

struct Try : Stmt {
  Body body;
  std::span<const ExceptHandler> handlers;
  Body orelse;
  Body finalbody;
  static bool matches(StmtKind k) { return k == StmtKind::Try; }
};

/// One imported name: `name` (dotted for `import a.b`, `*` for a star
/// import) and `asname` (empty without `as`).
struct Alias {
  std::string_view name;
  std::string_view asname;
  Range range;
};

/// `import a.b as c, d`
struct Import : Stmt {
  std::span<const Alias> names;
  static bool matches(StmtKind k) { return k == StmtKind::Import; }
};

/// `from ..module import a as b, c`: `level` counts the leading dots and
/// `module` is the dotted module text, empty for `from . import x`.
struct ImportFrom : Stmt {
  std::string_view module;
  uint32_t level = 0;
  std::span<const Alias> names;
  static bool matches(StmtKind k) { return k == StmtKind::ImportFrom; }
};

/// `return value`; `value` is null for a bare `return`.
struct Return : Stmt {
  const Expr* value = nullptr;
  static bool matches(StmtKind k) { return k == StmtKind::Return; }
};

/// An expression used as a statement.
struct ExprStmt : Stmt {
  const Expr* value = nullptr;
  static bool matches(StmtKind k) { return k == StmtKind::Expr; }
};

/// `for`, `while`, `with` and `match`: the header is opaque, the bodies are
/// kept. `orelse` is the `else` block of a loop.
struct Block : Stmt {
  bool is_async = false;
  Body body;
  Body orelse;
  /// `match` only: the statements of each case, in order, and whether the
  /// last case matches anything (`case _:` or a bare capture, unguarded).
  std::span<const Body> cases;
  bool has_irrefutable_case = false;
  static bool matches(StmtKind k) {
    return k == StmtKind::For || k == StmtKind::While || k == StmtKind::With || k == StmtKind::Match;
  }
};

}  // namespace tessan::pysyntax
