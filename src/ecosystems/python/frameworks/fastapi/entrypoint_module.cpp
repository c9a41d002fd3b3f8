#include "ecosystems/python/frameworks/fastapi/entrypoint_module.h"

#include <algorithm>

#include "lib/pysyntax/line_index.h"
#include "lib/pysyntax/parser.h"
#include "lib/text/utf8.h"
#include "lib/unicode/properties.h"

namespace tessan::ecosystems::python::frameworks::fastapi {

namespace {

using pysyntax::Body;
using pysyntax::Expr;
using pysyntax::Stmt;

constexpr std::string_view kFastApiModule = "fastapi";
constexpr std::string_view kFastApi = "FastAPI";
constexpr std::string_view kApiRouter = "APIRouter";

/// The names through which a module can reach the `fastapi` classes.
struct Symbols {
  NameSet fastapi_classes;  ///< names bound by `from fastapi import FastAPI [as x]`
  NameSet router_classes;   ///< names bound by `from fastapi import APIRouter [as x]`
  NameSet module_aliases;   ///< names bound by `import fastapi [as x]`

  bool refers(const Expr* e, std::string_view symbol) const {
    const NameSet& classes = symbol == kFastApi ? fastapi_classes : router_classes;
    return is_symbol_ref(e, classes, module_aliases, symbol);
  }
};

std::string_view bound_name(const pysyntax::Alias& alias) {
  return alias.asname.empty() ? alias.name : alias.asname;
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

/// Module-level imports: bound names, the `fastapi` symbols and the
/// `from … import` entries that may re-export an app.
Symbols read_imports(Body body, ModuleAnalysis& out) {
  Symbols symbols;
  for (const Stmt* stmt : body) {
    if (const auto* import = stmt->as<pysyntax::Import>()) {
      for (const auto& alias : import->names) {
        const std::string_view name = bound_name(alias);
        out.bound_names.emplace(name);
        if (alias.name == kFastApiModule) {
          symbols.module_aliases.emplace(name);
          out.imports_fastapi = true;
        }
      }
    } else if (const auto* from = stmt->as<pysyntax::ImportFrom>()) {
      const bool from_fastapi = from->level == 0 && from->module == kFastApiModule;
      if (from_fastapi) out.imports_fastapi = true;
      for (const auto& alias : from->names) {
        if (alias.name == "*") continue;  // binds nothing nameable
        const std::string_view name = bound_name(alias);
        out.bound_names.emplace(name);
        if (from_fastapi && alias.name == kFastApi) symbols.fastapi_classes.emplace(name);
        if (from_fastapi && alias.name == kApiRouter) symbols.router_classes.emplace(name);
        if (from->level <= 1) {
          out.imports.push_back(
              FromImport{std::string(name), std::string(from->module), std::string(alias.name), from->level});
        }
      }
    }
  }
  return symbols;
}

const pysyntax::Call* as_call(const Expr* e) { return e ? e->as<pysyntax::Call>() : nullptr; }

/// A function builds an app when its return annotation names `FastAPI` or
/// one of its own `return` statements returns `FastAPI(...)`.
bool builds_app(const pysyntax::FunctionDef& def, const Symbols& symbols) {
  if (symbols.refers(def.returns, kFastApi)) return true;
  return std::any_of(def.body.begin(), def.body.end(), [&](const Stmt* stmt) {
    const auto* ret = stmt->as<pysyntax::Return>();
    const auto* call = ret ? as_call(ret->value) : nullptr;
    return call && symbols.refers(call->func, kFastApi);
  });
}

void read_factories(Body body, const Symbols& symbols, ModuleAnalysis& out) {
  for (const Stmt* stmt : body) {
    const auto* def = stmt->as<pysyntax::FunctionDef>();
    if (!def) continue;
    out.bound_names.emplace(def->name);
    if (builds_app(*def, symbols)) out.factories.emplace_back(def->name);
  }
}

/// One `name = value` binding at module level.
void read_binding(std::string_view name, const Expr* value, const Symbols& symbols, const NameSet& factories,
                  ModuleAnalysis& out) {
  const auto* call = as_call(value);
  if (!call) return;
  if (symbols.refers(call->func, kFastApi)) {
    out.apps.emplace_back(name);
  } else if (symbols.refers(call->func, kApiRouter)) {
    out.uses_router = true;
  } else if (const auto* callee = call->func ? call->func->as<pysyntax::Name>() : nullptr;
             callee && factories.contains(callee->id)) {
    out.apps.emplace_back(name);
  }
}

void read_bindings(Body body, const Symbols& symbols, ModuleAnalysis& out) {
  // Every factory of the module is known before any binding is examined, so
  // `app = create_app()` above `def create_app()` still binds an app.
  const NameSet factories(out.factories.begin(), out.factories.end());
  for (const Stmt* stmt : body) {
    if (const auto* assign = stmt->as<pysyntax::Assign>()) {
      for (const Expr* target : assign->targets) {
        if (const auto* name = target->as<pysyntax::Name>()) out.bound_names.emplace(name->id);
      }
      for (const Expr* target : assign->targets) {
        if (const auto* name = target->as<pysyntax::Name>()) {
          read_binding(name->id, assign->value, symbols, factories, out);
        }
      }
    } else if (const auto* ann = stmt->as<pysyntax::AnnAssign>()) {
      const auto* name = ann->target ? ann->target->as<pysyntax::Name>() : nullptr;
      if (!name) continue;
      out.bound_names.emplace(name->id);
      read_binding(name->id, ann->value, symbols, factories, out);
    }
  }
}

bool is_ascii_start(char32_t c) { return c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

ModuleAnalysis analyze_module(std::string_view source) {
  const pysyntax::Module module = pysyntax::parse_module(source);
  ModuleAnalysis out;
  record_syntax_errors(module, out);
  const Symbols symbols = read_imports(module.body(), out);
  read_factories(module.body(), symbols, out);
  read_bindings(module.body(), symbols, out);
  if (!symbols.router_classes.empty()) out.uses_router = true;
  collect_conditional_names(module.body(), out.bound_names);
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
      // `import a.b` binds `a`; `import a.b as c` binds `c`.
      for (const auto& alias : import->names) {
        names.emplace(alias.asname.empty() ? alias.name.substr(0, alias.name.find('.')) : alias.asname);
      }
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

}  // namespace tessan::ecosystems::python::frameworks::fastapi
