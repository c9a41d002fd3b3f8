// Assignment, deletion, loop and `with` targets.
#include "lib/pysyntax/parser_impl.h"

namespace tessan::pysyntax::detail {

namespace {

// How Python names an expression that cannot be a target.
std::string_view describe_expression(const Expr* e) {
  // Gives the detail used in CannotAssign and CannotDelete messages. Kinds not listed get
  // `expression`.
  switch (e->kind) {
    case ExprKind::Call: return "function call";
    case ExprKind::Number: case ExprKind::Ellipsis: return "literal";
    case ExprKind::String:
      return e->as<String>()->has_fstring ? "f-string expression" : "literal";
    case ExprKind::True: return "True";
    case ExprKind::False: return "False";
    case ExprKind::None: return "None";
    case ExprKind::Dict: return "dict literal";
    case ExprKind::Set: return "set display";
    case ExprKind::ListComp: return "list comprehension";
    case ExprKind::SetComp: return "set comprehension";
    case ExprKind::DictComp: return "dict comprehension";
    case ExprKind::Generator: return "generator expression";
    case ExprKind::Compare: return "comparison";
    case ExprKind::Lambda: return "lambda";
    case ExprKind::Conditional: return "conditional expression";
    case ExprKind::NamedExpr: return "named expression";
    case ExprKind::Await: return "await expression";
    case ExprKind::Yield: case ExprKind::YieldFrom: return "yield expression";
    case ExprKind::Starred: return "starred";
    default: return "expression";
  }
}

}  // namespace

// A comma-separated list of targets, as after `for` (stopping before `in`).
Expr* Parser::target_list(TargetContext ctx) {
  // `for a, b in` gives a Tuple of two. In `for a, in x` the loop stops at `in`, which cannot
  // start an expression, so the result is a one-element Tuple.
  Expr* first = target_element();
  Expr* result = first;
  if (at(Tok::Comma)) {
    std::vector<const Expr*> elts{first};
    while (accept(Tok::Comma) && can_start_expression()) elts.push_back(target_element());
    // The tuple spans from the first element to the last token consumed, including a trailing
    // comma.
    auto* t = expr<Sequence>(ExprKind::Tuple, span_from(first->range.begin));
    t->elts = list(elts);
    result = t;
  }
  check_target(result, ctx);
  return result;
}

// One target: a starred or plain expression at the `|` level, which covers
// every valid target and stops before `in`, `=` and `:`.
Expr* Parser::target_element() {
  if (!at(Tok::Star)) return binary(1);
  return starred_bitwise_or();
}

void Parser::check_target(const Expr* e, TargetContext ctx) {
  // Once in panic the statement already has its error, so no further checks run.
  if (panic_) return;
  switch (e->kind) {
    case ExprKind::Name:
    case ExprKind::Attribute:
    case ExprKind::Subscript:
    // Error nodes pass, since their error was reported when they were made.
    case ExprKind::Error:
      return;
    case ExprKind::Starred:
      // `del *a` is rejected, and `(*a) = 1` gets StarredNotAllowed. A starred whose value is
      // itself starred is reported as a whole. Otherwise the value is checked instead, so `*a.b`
      // passes while `*f()` reports the call.
      if (ctx == TargetContext::Delete) break;
      if (e->parenthesized) {
        report(ErrorKind::StarredNotAllowed, e->range);
        return;
      }
      if (e->as<Starred>()->value->kind == ExprKind::Starred) break;
      return check_target(e->as<Starred>()->value, ctx);
    case ExprKind::Tuple:
    case ExprKind::List:
      // In `a, 1, f() = x` only the literal is reported, because the report sets panic and the
      // remaining items return early.
      for (const Expr* item : e->as<Sequence>()->elts) check_target(item, ctx);
      return;
    default:
      break;
  }
  // For example, `f() = 1` gives CannotAssign with the detail "function call".
  report(ctx == TargetContext::Delete ? ErrorKind::CannotDelete : ErrorKind::CannotAssign, e->range,
         describe_expression(e));
}

}  // namespace tessan::pysyntax::detail
