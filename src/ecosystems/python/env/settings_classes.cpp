#include "ecosystems/python/env/settings_classes.h"

#include <algorithm>
#include <array>
#include <map>
#include <set>

#include "ecosystems/env/positions.h"
#include "ecosystems/env/sources.h"
#include "ecosystems/env/vocabulary.h"

namespace tessan::ecosystems::python::env {

namespace {

using pysyntax::Expr;
using NameSet = std::set<std::string, std::less<>>;

/// Inheritance is followed at most this deep.
constexpr int kMaxInheritanceDepth = 32;

std::string_view text_of(const pysyntax::Module& module, pysyntax::Range range) {
  return module.text().substr(range.begin, range.end - range.begin);
}

/// How a module names BaseSettings.
struct SettingsNames {
  NameSet classes;  ///< `from pydantic_settings import BaseSettings [as x]`
  NameSet modules;  ///< `import pydantic_settings [as x]`
};

bool is_settings_module(std::string_view module) {
  return module == "pydantic_settings" || module == "pydantic" || module == "pydantic.v1";
}

void collect_settings_names(pysyntax::Body body, SettingsNames& names) {
  for (const pysyntax::Stmt* stmt : body) {
    if (const auto* from = stmt->as<pysyntax::ImportFrom>()) {
      if (from->level != 0 || !is_settings_module(from->module)) continue;
      for (const auto& alias : from->names) {
        if (alias.name == "BaseSettings") names.classes.emplace(alias.asname.empty() ? alias.name : alias.asname);
      }
    } else if (const auto* import = stmt->as<pysyntax::Import>()) {
      for (const auto& alias : import->names) {
        if (is_settings_module(alias.name)) names.modules.emplace(alias.asname.empty() ? alias.name : alias.asname);
      }
    } else if (const auto* branch = stmt->as<pysyntax::If>()) {
      for (const auto& clause : branch->clauses) collect_settings_names(clause.body, names);
      collect_settings_names(branch->orelse, names);
    } else if (const auto* attempt = stmt->as<pysyntax::Try>()) {
      collect_settings_names(attempt->body, names);
      for (const auto& handler : attempt->handlers) collect_settings_names(handler.body, names);
    }
  }
}

BaseRef base_ref(const Expr* base, const SettingsNames& names) {
  if (const auto* name = base->as<pysyntax::Name>()) {
    return BaseRef{names.classes.contains(name->id), std::string(name->id)};
  }
  if (const auto* attr = base->as<pysyntax::Attribute>()) {
    const auto* module = attr->value ? attr->value->as<pysyntax::Name>() : nullptr;
    const bool settings = attr->attr == "BaseSettings" && module && names.modules.contains(module->id);
    return BaseRef{settings, std::string(attr->attr)};
  }
  return BaseRef{};
}

/// The last dotted component of a callee: `Field`, `pydantic.Field`.
std::string_view callee_name(const Expr* func) {
  if (!func) return {};
  if (const auto* name = func->as<pysyntax::Name>()) return name->id;
  if (const auto* attr = func->as<pysyntax::Attribute>()) return attr->attr;
  return {};
}

const pysyntax::Call* as_call(const Expr* e) { return e ? e->as<pysyntax::Call>() : nullptr; }

/// `env_prefix` and `case_sensitive` among keywords.
void read_config_keywords(const pysyntax::Module& module, std::span<const pysyntax::Keyword> keywords,
                          ClassSummary& out) {
  for (const auto& kw : keywords) {
    if (kw.arg == "env_prefix") {
      if (auto prefix = string_value(module, kw.value)) out.env_prefix = std::move(*prefix);
    } else if (kw.arg == "case_sensitive" && kw.value) {
      if (kw.value->kind == pysyntax::ExprKind::True) out.case_sensitive = true;
      if (kw.value->kind == pysyntax::ExprKind::False) out.case_sensitive = false;
    }
  }
}

/// `class Config:` of pydantic v1 (and v2's compatibility layer).
void read_config_class(const pysyntax::Module& module, const pysyntax::ClassDef& config, ClassSummary& out) {
  for (const pysyntax::Stmt* stmt : config.body) {
    const auto [name, value] = name_binding(stmt);
    if (!name || !value) continue;
    if (name->id == "env_prefix") {
      if (auto prefix = string_value(module, value)) out.env_prefix = std::move(*prefix);
    } else if (name->id == "case_sensitive") {
      if (value->kind == pysyntax::ExprKind::True) out.case_sensitive = true;
      if (value->kind == pysyntax::ExprKind::False) out.case_sensitive = false;
    }
  }
}

/// Names given by `alias="X"`, `validation_alias="X"`,
/// `validation_alias=AliasChoices("X", "Y")` or v1's `env="X"` /
/// `env=["X", "Y"]`; false when an alias is there but not literal.
bool alias_names(const pysyntax::Module& module, const Expr* value, std::vector<std::string>& out) {
  if (auto text = string_value(module, value)) {
    out.push_back(std::move(*text));
    return true;
  }
  pysyntax::NodeList<Expr> elements;
  if (const auto* call = as_call(value); call && callee_name(call->func) == "AliasChoices") {
    elements = call->args;
  } else if (const auto* seq = value ? value->as<pysyntax::Sequence>() : nullptr) {
    elements = seq->elts;
  } else {
    return false;
  }
  for (const Expr* e : elements) {
    auto text = string_value(module, e);
    if (!text) return false;  // an AliasPath reaches into a nested value
    out.push_back(std::move(*text));
  }
  return !out.empty();
}

bool is_class_var(std::string_view annotation) {
  return annotation.starts_with("ClassVar") || annotation.starts_with("typing.ClassVar");
}

/// One annotated field; false when the class declares no variable by it.
bool read_field(const pysyntax::Module& module, const pysyntax::AnnAssign& ann, const ecosystems::env::SpanIndex& index,
                SettingsField& field) {
  const auto* name = ann.target ? ann.target->as<pysyntax::Name>() : nullptr;
  if (!name || name->id.starts_with('_') || name->id == "model_config" || !ann.annotation) return false;
  const std::string_view annotation = text_of(module, ann.annotation->range);
  if (is_class_var(annotation)) return false;
  field.name = std::string(name->id);
  field.value_kind = annotation_kind(annotation);
  field.span = index.span(ann.range.begin, ann.range.end);
  const auto* call = as_call(ann.value);
  if (!call || callee_name(call->func) != "Field") {
    field.has_default = ann.value != nullptr;
    field.default_is_computed = ann.value && !is_literal(module, ann.value);
    return true;
  }
  // Field(default, ...), Field(default=...), Field(default_factory=...).
  const Expr* default_value = call->args.empty() ? nullptr : call->args[0];
  bool factory = false;
  for (const auto& kw : call->keywords) {
    if (kw.arg == "default") default_value = kw.value;
    if (kw.arg == "default_factory") factory = true;
  }
  for (std::string_view key : {"validation_alias", "alias", "env"}) {
    for (const auto& kw : call->keywords) {
      if (kw.arg != key || !field.aliases.empty()) continue;
      if (!alias_names(module, kw.value, field.aliases)) return false;
    }
  }
  const bool required_marker = default_value && default_value->kind == pysyntax::ExprKind::Ellipsis;
  field.has_default = factory || (default_value && !required_marker);
  field.default_is_computed = factory || (field.has_default && !is_literal(module, default_value));
  return true;
}

ClassSummary summarize(const pysyntax::Module& module, const pysyntax::ClassDef& def, const std::string& path,
                       const SettingsNames& names, const ecosystems::env::SpanIndex& index) {
  ClassSummary out;
  out.path = path;
  out.name = std::string(def.name);
  for (const Expr* base : def.bases) out.bases.push_back(base_ref(base, names));
  read_config_keywords(module, def.keywords, out);
  for (const pysyntax::Stmt* stmt : def.body) {
    if (const auto* inner = stmt->as<pysyntax::ClassDef>(); inner && inner->name == "Config") {
      read_config_class(module, *inner, out);
    } else if (const auto* assign = stmt->as<pysyntax::Assign>()) {
      const auto* call = as_call(assign->value);
      for (const Expr* target : assign->targets) {
        const auto* name = target->as<pysyntax::Name>();
        if (name && name->id == "model_config" && call) read_config_keywords(module, call->keywords, out);
      }
    } else if (const auto* ann = stmt->as<pysyntax::AnnAssign>()) {
      const auto* name = ann->target ? ann->target->as<pysyntax::Name>() : nullptr;
      if (name && name->id == "model_config" && as_call(ann->value)) {
        read_config_keywords(module, as_call(ann->value)->keywords, out);
        continue;
      }
      SettingsField field;
      field.class_name = out.name;
      field.path = path;
      if (read_field(module, *ann, index, field)) out.fields.push_back(std::move(field));
    }
  }
  return out;
}

/// Settings-ness and effective configuration of the classes, resolved
/// through their bases.
class Resolver {
 public:
  explicit Resolver(const std::vector<ClassSummary>& classes) : classes_(classes) {
    for (size_t i = 0; i < classes.size(); ++i) {
      by_name_.emplace(classes[i].name, i);  // the first in path order
      by_module_name_.emplace(std::make_pair(classes[i].path, classes[i].name), i);
    }
  }

  /// The class a base of `from` refers to.
  std::optional<size_t> lookup(size_t from, const std::string& name) const {
    if (auto it = by_module_name_.find({classes_[from].path, name}); it != by_module_name_.end()) return it->second;
    if (auto it = by_name_.find(name); it != by_name_.end()) return it->second;
    return std::nullopt;
  }

  /// The fields (base fields first, a redeclared field replacing its base's)
  /// and configuration of class `i`, or nothing when it is no settings class
  /// within the depth bound. A result that met the bound is not kept, so
  /// every class is judged from itself, whatever order asks.
  std::optional<ClassSummary> effective(size_t i, int depth = 0) {
    if (depth > kMaxInheritanceDepth) {
      bounded_ = true;
      return std::nullopt;
    }
    if (auto it = memo_.find(i); it != memo_.end()) return it->second;
    if (!visiting_.insert(i).second) return std::nullopt;  // a cycle
    const bool bounded_before = bounded_;
    bounded_ = false;
    const ClassSummary& c = classes_[i];
    std::optional<ClassSummary> out;
    // Python's method resolution puts the first base first: merge the
    // bases from the last one, so that earlier ones win.
    for (auto base = c.bases.rbegin(); base != c.bases.rend(); ++base) {
      std::optional<ClassSummary> inherited;
      if (base->is_base_settings) {
        inherited = ClassSummary{};
      } else if (auto target = lookup(i, base->name); target && *target != i) {
        inherited = effective(*target, depth + 1);
      }
      if (!inherited) continue;
      if (!out) out = ClassSummary{};
      overlay(*out, *inherited);
    }
    if (out) {
      overlay(*out, c);
      out->path = c.path;
      out->name = c.name;
    }
    visiting_.erase(i);
    if (!bounded_ && depth == 0) memo_.emplace(i, out);
    bounded_ = bounded_ || bounded_before;
    return out;
  }

 private:
  static void overlay(ClassSummary& into, const ClassSummary& from) {
    if (from.env_prefix) into.env_prefix = from.env_prefix;
    if (from.case_sensitive) into.case_sensitive = from.case_sensitive;
    for (const auto& field : from.fields) {
      auto same = std::find_if(into.fields.begin(), into.fields.end(),
                               [&](const SettingsField& f) { return f.name == field.name; });
      if (same != into.fields.end()) {
        *same = field;
      } else {
        into.fields.push_back(field);
      }
    }
  }

  const std::vector<ClassSummary>& classes_;
  std::map<std::string, size_t, std::less<>> by_name_;
  std::map<std::pair<std::string, std::string>, size_t> by_module_name_;
  std::map<size_t, std::optional<ClassSummary>> memo_;
  std::set<size_t> visiting_;
  bool bounded_ = false;  ///< the depth bound was met below the class being resolved
};

/// Splits `text` at top-level commas or bars.
std::vector<std::string_view> split_top(std::string_view text, char separator) {
  std::vector<std::string_view> out;
  int depth = 0;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '[' || c == '(') ++depth;
    if (c == ']' || c == ')') --depth;
    if (depth == 0 && c == separator) {
      out.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  out.push_back(text.substr(start));
  return out;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\n' || s.front() == '\t' || s.front() == '\r')) {
    s.remove_prefix(1);
  }
  while (!s.empty() && (s.back() == ' ' || s.back() == '\n' || s.back() == '\t' || s.back() == '\r')) {
    s.remove_suffix(1);
  }
  return s;
}

/// The one part of `parts` that is not `None`, if there is exactly one.
std::optional<std::string_view> single_non_none(const std::vector<std::string_view>& parts) {
  std::optional<std::string_view> found;
  for (std::string_view p : parts) {
    p = trim(p);
    if (p == "None" || p == "NoneType") continue;
    if (found) return std::nullopt;
    found = p;
  }
  return found;
}

std::string kind_of_name(std::string_view head) {
  if (const size_t dot = head.rfind('.'); dot != std::string_view::npos) head = head.substr(dot + 1);
  static const std::map<std::string_view, std::string_view> kKinds = {
      {"str", "string"},       {"Literal", "string"},    {"Path", "string"},      {"int", "integer"},
      {"PositiveInt", "integer"}, {"NonNegativeInt", "integer"}, {"float", "float"}, {"Decimal", "float"},
      {"bool", "boolean"},     {"SecretStr", "secret"},  {"SecretBytes", "secret"}, {"list", "list"},
      {"List", "list"},        {"set", "list"},          {"Set", "list"},         {"tuple", "list"},
      {"Tuple", "list"},       {"frozenset", "list"},    {"Sequence", "list"},    {"dict", "json"},
      {"Dict", "json"},        {"Mapping", "json"},      {"Json", "json"},
  };
  if (auto it = kKinds.find(head); it != kKinds.end()) return std::string(it->second);
  if (head.ends_with("Url") || head.ends_with("Dsn")) return "url";
  return "unknown";
}

}  // namespace

std::string annotation_kind(std::string_view annotation) {
  // Each step strips one wrapper, so the text shrinks every round.
  for (int round = 0; round < 16; ++round) {
    annotation = trim(annotation);
    if (annotation.size() >= 2 && (annotation.front() == '"' || annotation.front() == '\'') &&
        annotation.back() == annotation.front()) {
      annotation = annotation.substr(1, annotation.size() - 2);  // a forward reference
      continue;
    }
    if (const auto bars = split_top(annotation, '|'); bars.size() > 1) {
      const auto single = single_non_none(bars);
      if (!single) return "unknown";
      annotation = *single;
      continue;
    }
    const size_t open = annotation.find('[');
    std::string_view head = trim(annotation.substr(0, open));
    if (const size_t dot = head.rfind('.'); dot != std::string_view::npos) head = head.substr(dot + 1);
    if (open == std::string_view::npos || annotation.back() != ']') return kind_of_name(head);
    const std::string_view inner = annotation.substr(open + 1, annotation.size() - open - 2);
    if (head == "Optional") {
      annotation = inner;
    } else if (head == "Annotated") {
      annotation = split_top(inner, ',').front();
    } else if (head == "Union") {
      const auto single = single_non_none(split_top(inner, ','));
      if (!single) return "unknown";
      annotation = *single;
    } else {
      return kind_of_name(head);
    }
  }
  return "unknown";
}

std::vector<ClassSummary> summarize_classes(const pysyntax::Module& module, const std::string& path) {
  SettingsNames names;
  collect_settings_names(module.body(), names);
  std::vector<ClassSummary> out;
  const ecosystems::env::SpanIndex index(module.text());
  for (const pysyntax::Stmt* stmt : module.body()) {
    if (const auto* def = stmt->as<pysyntax::ClassDef>()) out.push_back(summarize(module, *def, path, names, index));
  }
  return out;
}

void settings_vars(const std::vector<ClassSummary>& classes, std::vector<model::EnvVar>& out) {
  Resolver resolver(classes);
  for (size_t i = 0; i < classes.size(); ++i) {
    const auto settings = resolver.effective(i);
    if (!settings) continue;
    const std::string prefix = settings->env_prefix.value_or("");
    for (const SettingsField& field : settings->fields) {
      model::EnvVar v;
      if (field.aliases.empty()) {
        v.names.push_back(prefix + field.name);
      } else {
        v.names = field.aliases;
        std::sort(v.names.begin(), v.names.end());
        v.names.erase(std::unique(v.names.begin(), v.names.end()), v.names.end());
      }
      if (!std::all_of(v.names.begin(), v.names.end(), ecosystems::env::is_variable_name)) continue;
      v.required = !field.has_default;
      v.case_sensitive = settings->case_sensitive.value_or(false);
      // Matched in any case, a name is set as environments conventionally
      // spell it: `acme_secret` is ACME_SECRET.
      if (!v.case_sensitive) {
        for (std::string& name : v.names) {
          for (char& c : name) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
        }
      }
      v.value_kind = field.value_kind;
      v.has_default = field.has_default;
      v.default_is_computed = field.default_is_computed;
      v.source = std::string(ecosystems::env::kSourcePydantic);
      v.origin_path = field.path;
      v.origin_span = field.span;
      v.origin_symbol = field.class_name + "." + field.name;
      v.confidence = "high";
      out.push_back(std::move(v));
    }
  }
}

}  // namespace tessan::ecosystems::python::env
