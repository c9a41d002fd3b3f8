#include "ecosystems/python/modules/module_analysis.h"

#include <algorithm>
#include <map>

#include "lib/pysyntax/line_index.h"
#include "lib/pysyntax/parser.h"
#include "lib/text/utf8.h"
#include "lib/unicode/properties.h"

namespace tessan::ecosystems::python::modules {

namespace {

using pysyntax::Body;
using pysyntax::Expr;
using pysyntax::Stmt;

/// The names through which a module can reach the framework's classes.
struct Symbols {
  const AppClass& spec;
  NameSet app_classes;     ///< names bound by `from <package> import <class> [as x]`
  NameSet router_classes;  ///< names bound by `from <package> import <router> [as x]`
  NameSet module_aliases;  ///< names bound by `import <package> [as x]` or `import <package>.sub`

  bool refers_app(const Expr* e) const { return is_symbol_ref(e, app_classes, module_aliases, spec.name); }
  bool refers_router(const Expr* e) const {
    return !spec.router.empty() && is_symbol_ref(e, router_classes, module_aliases, spec.router);
  }
};

std::string_view bound_name(const pysyntax::Alias& alias) {
  return alias.asname.empty() ? alias.name : alias.asname;
}

/// The name `import a.b.c` binds: `a`, or the alias.
std::string_view import_bound_name(const pysyntax::Alias& alias) {
  return alias.asname.empty() ? alias.name.substr(0, alias.name.find('.')) : alias.asname;
}

void record_syntax_errors(const pysyntax::Module& module, ModuleAnalysis& out) {
  const auto& errors = module.errors();
  if (errors.empty()) return;
  const pysyntax::LineIndex index(module.text());
  const size_t kept = std::min(errors.size(), kMaxSyntaxErrors);
  for (size_t i = 0; i < kept; ++i) {
    const auto start = index.position(errors[i].range.begin);
    const auto end = index.position(errors[i].range.end);
    out.syntax_errors.push_back({errors[i].message, model::Span{start.line, start.column, end.line, end.column}});
  }
}

/// Imports: bound names, the framework's symbols and (at module level only)
/// the `from … import` entries that may re-export an app. Imports inside a
/// module-level `try` block (`try: from fastapi import FastAPI` / `except
/// ImportError: ...`) bind their names when the import succeeds, so they
/// count for the symbols too. Statement nesting is bounded by the parser.
void read_imports(Body body, bool top_level, Symbols& symbols, ModuleAnalysis& out) {
  const std::string_view package = symbols.spec.package;
  for (const Stmt* stmt : body) {
    if (const auto* import = stmt->as<pysyntax::Import>()) {
      for (const auto& alias : import->names) {
        const std::string_view name = import_bound_name(alias);
        out.bound_names.emplace(name);
        // `import fastapi` and `import fastapi.routing` both bind the
        // package itself; `import fastapi.routing as r` binds the submodule.
        const bool whole = alias.name == package;
        const bool sub = alias.asname.empty() && alias.name.starts_with(package) &&
                         alias.name.size() > package.size() && alias.name[package.size()] == '.';
        if (whole || sub) symbols.module_aliases.emplace(name);
        if (whole || alias.name.starts_with(std::string(package) + ".")) out.imports_package = true;
      }
    } else if (const auto* from = stmt->as<pysyntax::ImportFrom>()) {
      const bool from_package = from->level == 0 && from->module == package;
      if (from_package || (from->level == 0 && from->module.starts_with(std::string(package) + "."))) {
        out.imports_package = true;
      }
      for (const auto& alias : from->names) {
        if (alias.name == "*") continue;  // binds nothing nameable
        const std::string_view name = bound_name(alias);
        out.bound_names.emplace(name);
        if (from_package && alias.name == symbols.spec.name) symbols.app_classes.emplace(name);
        if (from_package && !symbols.spec.router.empty() && alias.name == symbols.spec.router) {
          symbols.router_classes.emplace(name);
        }
        if (top_level && from->level <= 1) {
          out.imports.push_back(
              FromImport{std::string(name), std::string(from->module), std::string(alias.name), from->level});
        }
      }
    } else if (const auto* attempt = stmt->as<pysyntax::Try>()) {
      read_imports(attempt->body, false, symbols, out);
      for (const auto& handler : attempt->handlers) read_imports(handler.body, false, symbols, out);
      read_imports(attempt->orelse, false, symbols, out);
      read_imports(attempt->finalbody, false, symbols, out);
    }
  }
}

const pysyntax::Call* as_call(const Expr* e) { return e ? e->as<pysyntax::Call>() : nullptr; }

/// A function builds an app when its return annotation names the class or
/// one of its own `return` statements returns `Class(...)`.
bool builds_app(const pysyntax::FunctionDef& def, const Symbols& symbols) {
  if (symbols.refers_app(def.returns)) return true;
  return std::any_of(def.body.begin(), def.body.end(), [&](const Stmt* stmt) {
    const auto* ret = stmt->as<pysyntax::Return>();
    const auto* call = ret ? as_call(ret->value) : nullptr;
    return call && symbols.refers_app(call->func);
  });
}

void read_factories(Body body, const Symbols& symbols, ModuleAnalysis& out) {
  for (const Stmt* stmt : body) {
    const auto* def = stmt->as<pysyntax::FunctionDef>();
    if (!def) continue;
    out.bound_names.emplace(def->name);
    out.functions.emplace_back(def->name);
    if (def->required_parameters > 0) out.needs_arguments.emplace(def->name);
    if (builds_app(*def, symbols)) out.factories.emplace_back(def->name);
  }
}

/// The last name of a called expression: `x` of `x(...)` and of `a.b.x(...)`.
std::string_view callee_name(const Expr* func) {
  if (!func) return {};
  if (const auto* name = func->as<pysyntax::Name>()) return name->id;
  if (const auto* attr = func->as<pysyntax::Attribute>()) return attr->attr;
  return {};
}

/// The text of a single plain string literal (no prefix other than `r`/`u`,
/// no escapes, not implicitly concatenated), else nothing.
std::optional<std::string_view> plain_text(std::string_view source, const Expr* value) {
  const auto* literal = value ? value->as<pysyntax::String>() : nullptr;
  if (!literal || literal->is_bytes || literal->has_fstring) return std::nullopt;
  if (literal->range.end > source.size() || literal->range.begin >= literal->range.end) return std::nullopt;
  std::string_view text = source.substr(literal->range.begin, literal->range.end - literal->range.begin);
  while (!text.empty() && (text.front() == 'r' || text.front() == 'R' || text.front() == 'u' || text.front() == 'U')) {
    text.remove_prefix(1);
  }
  if (text.size() < 2) return std::nullopt;
  const char quote = text.front();
  if ((quote != '"' && quote != '\'') || text.back() != quote) return std::nullopt;
  const size_t width = text.size() >= 6 && text.substr(0, 3) == std::string(3, quote) ? 3 : 1;
  if (text.size() < 2 * width) return std::nullopt;
  const std::string_view inner = text.substr(width, text.size() - 2 * width);
  // An escape, or a quote inside, means a literal this reading does not decode
  // (or several adjacent literals).
  if (inner.find('\\') != std::string_view::npos || inner.find(quote) != std::string_view::npos) return std::nullopt;
  return inner;
}

/// Whether `value` builds an application: the framework's class called, or
/// a factory of the module or one of the framework's factory names.
bool builds_app_value(const Expr* value, const Symbols& symbols, const NameSet& factories) {
  const auto* call = as_call(value);
  if (!call) return false;
  if (symbols.refers_app(call->func)) return true;
  const auto* plain = call->func ? call->func->as<pysyntax::Name>() : nullptr;
  const auto& named = symbols.spec.factory_names;
  return plain && (factories.contains(plain->id) || std::find(named.begin(), named.end(), plain->id) != named.end());
}

/// One `name = value` binding at module level.
void read_binding(std::string_view source, std::string_view name, const Expr* value, const Symbols& symbols,
                  const NameSet& factories, ModuleAnalysis& out) {
  if (!value) return;
  if (const auto text = plain_text(source, value)) {
    out.texts.push_back(BoundText{std::string(name), std::string(*text)});
    return;
  }
  out.non_text_bindings.emplace_back(name);
  const auto* call = as_call(value);
  if (!call) return;
  const std::string_view callee = callee_name(call->func);
  if (!callee.empty()) out.calls.push_back(BoundCall{std::string(name), std::string(callee)});
  if (builds_app_value(value, symbols, factories)) {
    out.apps.emplace_back(name);
  } else if (symbols.refers_router(call->func)) {
    out.uses_router = true;
  }
}

/// Names in first-seen order, each once.
class OrderedNames {
 public:
  void add(std::string_view name) {
    if (seen_.emplace(name).second) order_.emplace_back(name);
  }
  bool contains(std::string_view name) const { return seen_.contains(name); }
  const std::vector<std::string>& order() const { return order_; }

 private:
  std::vector<std::string> order_;
  NameSet seen_;
};

/// The application names a branch body binds in every path through it, and
/// (added to `some`) those it binds in only some. Statement nesting is
/// bounded by the parser, so this recursion is too.
OrderedNames branch_apps(Body body, const Symbols& symbols, const NameSet& factories, OrderedNames& some);

/// The names bound in every one of `branches`, in first-seen order; the
/// others go to `some`.
OrderedNames in_every_branch(const std::vector<OrderedNames>& branches, bool exhaustive, OrderedNames& some) {
  std::map<std::string_view, size_t, std::less<>> counts;
  for (const auto& branch : branches) {
    for (const auto& name : branch.order()) ++counts[name];
  }
  OrderedNames every;
  for (const auto& branch : branches) {
    for (const auto& name : branch.order()) {
      if (exhaustive && counts[name] == branches.size()) {
        every.add(name);
      } else {
        some.add(name);
      }
    }
  }
  return every;
}

/// The application names an `if`, `try` or `match` statement binds in
/// every path through it; nothing for other statements.
OrderedNames compound_apps(const Stmt* stmt, const Symbols& symbols, const NameSet& factories, OrderedNames& some) {
  std::vector<OrderedNames> branches;
  bool exhaustive = true;
  if (const auto* branch = stmt->as<pysyntax::If>()) {
    for (const auto& clause : branch->clauses) branches.push_back(branch_apps(clause.body, symbols, factories, some));
    branches.push_back(branch_apps(branch->orelse, symbols, factories, some));
    exhaustive = branch->has_else;
  } else if (const auto* attempt = stmt->as<pysyntax::Try>()) {
    // The `try` body with its `else`, or one handler, runs; `finally` always.
    OrderedNames body = branch_apps(attempt->body, symbols, factories, some);
    const OrderedNames orelse = branch_apps(attempt->orelse, symbols, factories, some);
    for (const auto& name : orelse.order()) body.add(name);
    branches.push_back(std::move(body));
    for (const auto& handler : attempt->handlers) branches.push_back(branch_apps(handler.body, symbols, factories, some));
    OrderedNames every = in_every_branch(branches, true, some);
    const OrderedNames always = branch_apps(attempt->finalbody, symbols, factories, some);
    for (const auto& name : always.order()) every.add(name);
    return every;
  } else if (const auto* block = stmt->as<pysyntax::Block>(); block && stmt->kind == pysyntax::StmtKind::Match) {
    for (const Body& body : block->cases) branches.push_back(branch_apps(body, symbols, factories, some));
    exhaustive = block->has_irrefutable_case;
  } else {
    return {};
  }
  return in_every_branch(branches, exhaustive, some);
}

OrderedNames branch_apps(Body body, const Symbols& symbols, const NameSet& factories, OrderedNames& some) {
  OrderedNames bound;
  for (const Stmt* stmt : body) {
    if (const auto* assign = stmt->as<pysyntax::Assign>()) {
      if (!builds_app_value(assign->value, symbols, factories)) continue;
      for (const Expr* target : assign->targets) {
        if (const auto* name = target->as<pysyntax::Name>()) bound.add(name->id);
      }
    } else if (const auto* ann = stmt->as<pysyntax::AnnAssign>()) {
      const auto* name = ann->target ? ann->target->as<pysyntax::Name>() : nullptr;
      if (name && builds_app_value(ann->value, symbols, factories)) bound.add(name->id);
    } else {
      const OrderedNames nested = compound_apps(stmt, symbols, factories, some);
      for (const auto& name : nested.order()) bound.add(name);
    }
  }
  return bound;
}

void read_bindings(std::string_view source, Body body, const Symbols& symbols, ModuleAnalysis& out) {
  // Every factory of the module is known before any binding is examined, so
  // `app = create_app()` above `def create_app()` still binds an app.
  const NameSet factories(out.factories.begin(), out.factories.end());
  OrderedNames some;
  for (const Stmt* stmt : body) {
    if (const auto* assign = stmt->as<pysyntax::Assign>()) {
      for (const Expr* target : assign->targets) {
        if (const auto* name = target->as<pysyntax::Name>()) out.bound_names.emplace(name->id);
      }
      for (const Expr* target : assign->targets) {
        if (const auto* name = target->as<pysyntax::Name>()) {
          read_binding(source, name->id, assign->value, symbols, factories, out);
        }
      }
    } else if (const auto* ann = stmt->as<pysyntax::AnnAssign>()) {
      const auto* name = ann->target ? ann->target->as<pysyntax::Name>() : nullptr;
      if (!name) continue;
      out.bound_names.emplace(name->id);
      read_binding(source, name->id, ann->value, symbols, factories, out);
    } else {
      // A name bound in every branch is bound at module level.
      const OrderedNames every = compound_apps(stmt, symbols, factories, some);
      for (const auto& name : every.order()) out.apps.push_back(name);
    }
  }
  const NameSet bound(out.apps.begin(), out.apps.end());
  for (const auto& name : some.order()) {
    if (!bound.contains(name)) out.conditional_apps.push_back(name);
  }
}

/// How deep into nested calls `read_calls` looks, and how many calls of one
/// module it records: enough for any wiring a person writes.
constexpr int kMaxCallDepth = 8;
constexpr size_t kMaxCalledNames = 4096;

/// Adds the callee names of `e` and of the calls in its arguments.
void read_calls(const Expr* e, int depth, NameSet& called) {
  const auto* call = as_call(e);
  if (!call || depth > kMaxCallDepth || called.size() >= kMaxCalledNames) return;
  if (const std::string_view name = callee_name(call->func); !name.empty()) called.emplace(name);
  for (const Expr* arg : call->args) read_calls(arg, depth + 1, called);
  for (const auto& keyword : call->keywords) read_calls(keyword.value, depth + 1, called);
}

void read_module_calls(Body body, NameSet& called) {
  for (const Stmt* stmt : body) {
    if (const auto* assign = stmt->as<pysyntax::Assign>()) {
      read_calls(assign->value, 0, called);
    } else if (const auto* ann = stmt->as<pysyntax::AnnAssign>()) {
      read_calls(ann->value, 0, called);
    } else if (const auto* expr = stmt->as<pysyntax::ExprStmt>()) {
      read_calls(expr->value, 0, called);
    }
  }
}

bool is_ascii_start(char32_t c) { return c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

ModuleAnalysis analyze_module(std::string_view source, const AppClass& app_class) {
  const pysyntax::Module module = pysyntax::parse_module(source);
  ModuleAnalysis out;
  record_syntax_errors(module, out);
  Symbols symbols{app_class, {}, {}, {}};
  read_imports(module.body(), true, symbols, out);
  read_factories(module.body(), symbols, out);
  read_bindings(module.text(), module.body(), symbols, out);
  if (!symbols.router_classes.empty()) out.uses_router = true;
  collect_conditional_names(module.body(), out.bound_names);
  read_module_calls(module.body(), out.called);
  return out;
}

void collect_conditional_names(Body statements, NameSet& names) {
  // Statement nesting is bounded by the parser, so this recursion is too.
  for (const Stmt* stmt : statements) {
    if (const auto* def = stmt->as<pysyntax::FunctionDef>()) {
      names.emplace(def->name);
    } else if (const auto* cls = stmt->as<pysyntax::ClassDef>()) {
      names.emplace(cls->name);
    } else if (const auto* assign = stmt->as<pysyntax::Assign>()) {
      for (const Expr* target : assign->targets) {
        if (const auto* name = target->as<pysyntax::Name>()) names.emplace(name->id);
      }
    } else if (const auto* ann = stmt->as<pysyntax::AnnAssign>()) {
      if (const auto* name = ann->target ? ann->target->as<pysyntax::Name>() : nullptr) names.emplace(name->id);
    } else if (const auto* import = stmt->as<pysyntax::Import>()) {
      for (const auto& alias : import->names) names.emplace(import_bound_name(alias));
    } else if (const auto* from = stmt->as<pysyntax::ImportFrom>()) {
      for (const auto& alias : from->names) {
        if (alias.name != "*") names.emplace(bound_name(alias));
      }
    } else if (const auto* branch = stmt->as<pysyntax::If>()) {
      for (const auto& clause : branch->clauses) collect_conditional_names(clause.body, names);
      collect_conditional_names(branch->orelse, names);
    } else if (const auto* attempt = stmt->as<pysyntax::Try>()) {
      collect_conditional_names(attempt->body, names);
      for (const auto& handler : attempt->handlers) collect_conditional_names(handler.body, names);
      collect_conditional_names(attempt->orelse, names);
      collect_conditional_names(attempt->finalbody, names);
    }
  }
}

bool is_python_identifier(std::string_view text) {
  if (text.empty()) return false;
  size_t pos = 0;
  bool first = true;
  while (pos < text.size()) {
    const char32_t c = text::decode_at(text, pos);  // malformed bytes give U+FFFD, no identifier
    const bool ok = first ? is_ascii_start(c) || (c >= 0xAA && unicode::is_xid_start(c))
                          : is_ascii_start(c) || (c >= '0' && c <= '9') ||
                                (c >= 0xAA && (unicode::is_xid_start(c) || unicode::is_xid_continue(c)));
    if (!ok) return false;
    first = false;
  }
  return true;
}

bool is_dotted_identifier(std::string_view module) {
  for (size_t start = 0;;) {
    const size_t dot = module.find('.', start);
    const std::string_view segment = module.substr(start, dot == std::string_view::npos ? dot : dot - start);
    if (!is_python_identifier(segment)) return false;
    if (dot == std::string_view::npos) return true;
    start = dot + 1;
  }
}

bool is_symbol_ref(const Expr* expression, const NameSet& class_names, const NameSet& module_aliases,
                   std::string_view symbol) {
  if (!expression) return false;
  if (const auto* name = expression->as<pysyntax::Name>()) return class_names.contains(name->id);
  if (const auto* attr = expression->as<pysyntax::Attribute>()) {
    const auto* base = attr->value ? attr->value->as<pysyntax::Name>() : nullptr;
    return attr->attr == symbol && base && module_aliases.contains(base->id);
  }
  return false;
}

}  // namespace tessan::ecosystems::python::modules
