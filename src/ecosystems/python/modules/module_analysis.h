// A static reading of one Python module for the facts that locate a web
// application object: which module-level names are bound to an instance of
// the framework's application class, which functions build one, what the
// module re-exports, and which names are bound at all. Nothing is imported
// or run. Every framework's entrypoint resolver reads modules through this.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "lib/pysyntax/tree.h"
#include "model/records.h"

namespace tessan::ecosystems::python::modules {

using NameSet = std::set<std::string, std::less<>>;

/// The application class of one framework, as a module refers to it.
struct AppClass {
  std::string_view package;       ///< top-level package: "fastapi", "flask"
  std::string_view name;          ///< the class: "FastAPI", "Flask"
  std::string_view router;        ///< a router class of the package, "" for none
  std::vector<std::string_view> factory_names;  ///< calls of these plain names build an app, wherever they come from
};

/// Evidence details of every framework's resolver: an application object
/// (or factory) found bound in a module, and another name of the module
/// bound to an instance of the framework's class (`AppClass::name`).
inline constexpr std::string_view kBoundDetail = "`{}` bound at module level";
inline constexpr std::string_view kRunnerUpDetail = "`{}` also bound to a {} instance";
/// An application object bound in only some branches of a module-level
/// `if`, `try` or `match`.
inline constexpr std::string_view kConditionalDetail = "`{}` bound in only some branches at module level";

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

/// A module-level `name = callee(...)` binding.
struct BoundCall {
  std::string name;
  std::string callee;  ///< the last name of the called expression (`x` of `a.b.x(...)`)
};

/// A module-level `name = "text"` binding of a plain string literal.
struct BoundText {
  std::string name;
  std::string value;  ///< the literal's text, undecoded; only literals without escapes are kept
};

struct ModuleAnalysis {
  std::vector<ModuleSyntaxError> syntax_errors;  ///< the first five, in parser order
  std::vector<std::string> apps;                 ///< names bound to an app, in statement order; a name
                                                 ///< bound in every branch of an `if`/`try`/`match` counts
  std::vector<std::string> conditional_apps;     ///< names bound to an app in only some branches, in order
  std::vector<std::string> factories;            ///< functions that build an app, in statement order
  std::vector<std::string> functions;            ///< every module-level function, in statement order
  NameSet needs_arguments;                       ///< functions with a parameter that has no default
  std::vector<FromImport> imports;               ///< level 0 and 1, no `*`
  std::vector<BoundCall> calls;                  ///< module-level bindings to calls, in statement order
  std::vector<BoundText> texts;                  ///< module-level bindings to plain string literals, in order
  std::vector<std::string> non_text_bindings;    ///< names also bound to something other than a plain string
  NameSet bound_names;                           ///< every module-level name, also under `if`/`try`
  NameSet called;                                ///< last names of the functions module-level statements call,
                                                 ///< arguments included (`app.mount(..., Wrap(make()))`)
  bool uses_router = false;
  bool imports_package = false;                  ///< the module imports the framework's package or from it
};

/// At most this many syntax errors are kept per module.
inline constexpr size_t kMaxSyntaxErrors = 5;

/// Analyses a module's source text (UTF-8, a leading byte-order mark
/// allowed) for the application class `app_class`. Never fails: the analysis
/// works on whatever tree the parser recovered.
ModuleAnalysis analyze_module(std::string_view source, const AppClass& app_class);

/// Adds to `names` the names that `statements` bind: definitions,
/// assignments to plain names and imports, descending into `if`/`elif`/
/// `else` and `try` blocks (not into loops, `with`, `match`, functions or
/// classes).
void collect_conditional_names(pysyntax::Body statements, NameSet& names);

/// Whether `text` is a Python identifier (ASCII letters, digits and `_`, or
/// from U+00AA upward XID_Start first and XID_Continue after).
bool is_python_identifier(std::string_view text);

/// Whether every `.`-separated segment of `module` is an identifier (so an
/// empty segment fails).
bool is_dotted_identifier(std::string_view module);

/// Whether `expression` names `symbol`: a name imported as that class, or
/// `alias.symbol` for a module alias of the package. Nothing deeper counts.
bool is_symbol_ref(const pysyntax::Expr* expression, const NameSet& class_names, const NameSet& module_aliases,
                   std::string_view symbol);

}  // namespace tessan::ecosystems::python::modules
