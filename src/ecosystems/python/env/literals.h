// Literal values of Python source as the variable producer needs them:
// plain string literals and module-level string constants.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "lib/pysyntax/parser.h"
#include "model/records.h"

namespace tessan::ecosystems::python::env {

/// Module-level names bound to a plain string literal, with their values.
using StringConstants = std::map<std::string, std::string, std::less<>>;

/// `name = value` or `name: annotation = value` with one plain name as its
/// target: that name and the value (null without one); else a null name.
struct NameBinding {
  const pysyntax::Name* name = nullptr;
  const pysyntax::Expr* value = nullptr;
};
NameBinding name_binding(const pysyntax::Stmt* stmt);

/// The value of one string literal token such as `'X'`, `r"X"` or
/// `"""X"""`; nothing for bytes, f-strings, and literals with backslash
/// escapes (no variable name needs one).
std::optional<std::string> string_literal_value(std::string_view token);

/// The value of a `String` expression (adjacent literals joined); nothing
/// when any part is not a plain string literal.
std::optional<std::string> string_value(const pysyntax::Module& module, const pysyntax::Expr* expression);

/// `NAME = "text"` and `NAME: str = "text"` at module level, also inside
/// `if`/`try` blocks; a name bound twice keeps its first value.
StringConstants module_string_constants(const pysyntax::Module& module);

/// Whether the expression is a literal: a plain string, a number, `True`,
/// `False`, `None`, or a tuple/list/set of literals.
bool is_literal(const pysyntax::Module& module, const pysyntax::Expr* expression);

}  // namespace tessan::ecosystems::python::env
