// A static reading of one Python module for the facts that locate a FastAPI
// application object: which module-level names are bound to an app, which
// functions build one, what the module re-exports, and whether it uses
// routers. Nothing is imported or run.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "lib/pysyntax/tree.h"
#include "model/records.h"

namespace tessan::ecosystems::python::frameworks::fastapi {

using NameSet = std::set<std::string, std::less<>>;

/// One syntax error of a module: the parser's message and where it lies.
struct ModuleSyntaxError {
  std::string message;
  model::Span span;
};

/// A `from … import` entry that may re-export an app.
struct FromImport {
  std::string local;   ///< the bound name: the alias, else the imported name
  std::string module;  ///< dotted module text, empty for `from . import x`
  std::string name;    ///< the imported name
  uint32_t level = 0;  ///< the number of leading dots
};

struct ModuleAnalysis {
  std::vector<ModuleSyntaxError> syntax_errors;  ///< the first five, in parser order
  std::vector<std::string> apps;                 ///< names bound to an app, in statement order
  std::vector<std::string> factories;            ///< functions that build an app, in statement order
  std::vector<FromImport> imports;               ///< level 0 and 1, no `*`
  NameSet bound_names;                           ///< every module-level name, also under `if`/`try`
  bool uses_router = false;
  bool imports_fastapi = false;
};

/// At most this many syntax errors are kept per module.
inline constexpr size_t kMaxSyntaxErrors = 5;

/// Analyses a module's source text (UTF-8, a leading byte-order mark
/// allowed). Never fails: the analysis works on whatever tree the parser
/// recovered.
ModuleAnalysis analyze_module(std::string_view source);

/// Adds to `names` the names that `statements` bind: definitions,
/// assignments to plain names and imports, descending into `if`/`elif`/
/// `else` and `try` blocks (not into loops, `with`, `match`, functions or
/// classes).
void collect_conditional_names(pysyntax::Body statements, NameSet& names);

/// Whether `text` is a Python identifier (ASCII letters, digits and `_`, or
/// from U+00AA upward XID_Start first and XID_Continue after).
bool is_python_identifier(std::string_view text);

/// Whether `expression` names `symbol` (`FastAPI` or `APIRouter`): a name
/// imported as that class, or `alias.symbol` for a module alias of
/// `fastapi`. Nothing deeper counts.
bool is_symbol_ref(const pysyntax::Expr* expression, const NameSet& class_names, const NameSet& module_aliases,
                   std::string_view symbol);

}  // namespace tessan::ecosystems::python::frameworks::fastapi
