/*
 * Turns pydantic settings classes into environment variable records. summarize_classes reads one
 * parsed module: it learns from the imports, including those inside `if` and `try`, which names
 * stand for BaseSettings. For each top-level class it then records the bases, the env_prefix and
 * case_sensitive configuration, and the annotated fields with their aliases, default and value
 * kind. settings_vars takes the summaries of all modules in path order, and Resolver walks
 * inheritance with an explicit stack to give each class its effective fields and configuration,
 * marking cycles and bounding both depth and merge work. Each effective field then becomes one
 * record, deduplicated across subclasses and under a record budget.
 */
#include "ecosystems/python/env/settings_classes.h"

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <set>
#include <tuple>
#include <unordered_map>

#include "ecosystems/env/name_refusal.h"
#include "ecosystems/env/positions.h"
#include "ecosystems/env/sources.h"
#include "ecosystems/env/vocabulary.h"
#include "ecosystems/env/work_budget.h"

namespace tessan::ecosystems::python::env {

namespace {

using pysyntax::Expr;
using NameSet = std::set<std::string, std::less<>>;

/// Inheritance is followed at most this deep.
constexpr int kMaxInheritanceDepth = 32;

// `range` holds begin and end offsets into the module text, end exclusive.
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

// Only statements at module level, in if/elif/else branches and in try bodies and handlers are
// searched; imports inside functions or class bodies are not seen.
void collect_settings_names(pysyntax::Body body, SettingsNames& names) {
  for (const pysyntax::Stmt* stmt : body) {
    if (const auto* from = stmt->as<pysyntax::ImportFrom>()) {
      if (from->level != 0 || !is_settings_module(from->module)) continue;
      for (const auto& alias : from->names) {
        // `from pydantic import BaseSettings as BS` records "BS"; other imported names are
        // ignored.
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

// A plain name is a settings base when it is a recorded alias of BaseSettings; otherwise its name
// is kept for looking up a project class.
BaseRef base_ref(const Expr* base, const SettingsNames& names) {
  if (const auto* name = base->as<pysyntax::Name>()) {
    return BaseRef{names.classes.contains(name->id), std::string(name->id)};
  }
  if (const auto* attr = base->as<pysyntax::Attribute>()) {
    const auto* module = attr->value ? attr->value->as<pysyntax::Name>() : nullptr;
    // `pydantic_settings.BaseSettings` counts only when the module part is a recorded module
    // alias; any other attribute keeps its last component, so `base.AppSettings` is looked up as
    // "AppSettings".
    const bool settings = attr->attr == "BaseSettings" && module && names.modules.contains(module->id);
    return BaseRef{settings, std::string(attr->attr)};
  }
  // Other base expressions, such as calls or subscripts, give a default BaseRef with no name.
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
  // A later keyword overrides an earlier one, but only a plain string prefix and a literal True or
  // False change anything; other values leave the previous setting.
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
    // Only `name = value` and `name: T = value` bindings that have a value are read.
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
  // `AliasChoices("X", "Y")` gives its positional arguments; a list, tuple or set literal (v1's
  // `env=[...]`) gives its elements.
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
  // An empty `AliasChoices()` or `[]` names nothing and counts as not literal.
  return !out.empty();
}

// `ClassVar[int]` or `typing.ClassVar[...]` declares a class attribute, not a field.
bool is_class_var(std::string_view annotation) {
  return annotation.starts_with("ClassVar") || annotation.starts_with("typing.ClassVar");
}

/// One annotated field; false when the class declares no variable by it.
bool read_field(const pysyntax::Module& module, const pysyntax::AnnAssign& ann, const ecosystems::env::SpanIndex& index,
                SettingsField& field) {
  const auto* name = ann.target ? ann.target->as<pysyntax::Name>() : nullptr;
  // Private names and `model_config` are not fields.
  if (!name || name->id.starts_with('_') || name->id == "model_config" || !ann.annotation) return false;
  const std::string_view annotation = text_of(module, ann.annotation->range);
  if (is_class_var(annotation)) return false;
  field.name = std::string(name->id);
  field.value_kind = annotation_kind(annotation);
  field.span = index.span(ann.range.begin, ann.range.end);
  const auto* call = as_call(ann.value);
  // Without a Field call, any value is the default: `port: int = 8000` is literal, while `=
  // os.getcwd()` is computed.
  if (!call || callee_name(call->func) != "Field") {
    field.has_default = ann.value != nullptr;
    field.default_is_computed = ann.value && !is_literal(module, ann.value);
    return true;
  }
  // Field(default, ...), Field(default=...), Field(default_factory=...).
  const Expr* default_value = call->args.empty() ? nullptr : call->args[0];
  bool factory = false;
  // A `default=` keyword overrides the positional default.
  for (const auto& kw : call->keywords) {
    if (kw.arg == "default") default_value = kw.value;
    if (kw.arg == "default_factory") factory = true;
  }
  // The keys are tried in this order and the first that yields names wins, because a field that
  // already has aliases skips the rest. A non-literal alias drops the whole field, since its
  // variable name is unknown.
  for (std::string_view key : {"validation_alias", "alias", "env"}) {
    for (const auto& kw : call->keywords) {
      if (kw.arg != key || !field.aliases.empty()) continue;
      if (!alias_names(module, kw.value, field.aliases)) return false;
    }
  }
  // `Field(..., alias="X")` uses the ellipsis as the required marker, so has_default is false;
  // `Field(default_factory=list)` counts as a computed default.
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
    // A nested class named Config is read as configuration, not as a field holder.
    if (const auto* inner = stmt->as<pysyntax::ClassDef>(); inner && inner->name == "Config") {
      read_config_class(module, *inner, out);
    } else if (const auto* assign = stmt->as<pysyntax::Assign>()) {
      // The keywords of any call bound to `model_config` are read, whatever the callee is.
      const auto* call = as_call(assign->value);
      for (const Expr* target : assign->targets) {
        const auto* name = target->as<pysyntax::Name>();
        if (name && name->id == "model_config" && call) read_config_keywords(module, call->keywords, out);
      }
    } else if (const auto* ann = stmt->as<pysyntax::AnnAssign>()) {
      const auto* name = ann->target ? ann->target->as<pysyntax::Name>() : nullptr;
      // An annotated `model_config` is configuration and is never taken as a field.
      if (name && name->id == "model_config" && as_call(ann->value)) {
        read_config_keywords(module, as_call(ann->value)->keywords, out);
        continue;
      }
      SettingsField field;
      // The class name and path are set first, so each record can name its origin.
      field.class_name = out.name;
      field.path = path;
      if (read_field(module, *ann, index, field)) out.fields.push_back(std::move(field));
    }
  }
  return out;
}

/// A settings class as its bases and its own body make it: the fields in
/// order (views of the declaring classes' fields) and the configuration.
/// A class that adds nothing to its one settings base shares that base's.
struct Effective {
  // Points into the optional prefix string of a ClassSummary, so the summaries must outlive every
  // Effective.
  const std::string* env_prefix = nullptr;
  std::optional<bool> case_sensitive;
  // Pointers into the field vectors of the declaring classes' summaries.
  std::vector<const SettingsField*> fields;
};
using EffectivePtr = std::shared_ptr<const Effective>;

/// Settings-ness and effective configuration of every class, each resolved
/// once, after its bases: the cost is linear in classes, bases and the
/// fields each merge writes, and no input deepens the stack.
class Resolver {
 public:
  // Keeps a reference to `classes`, which must outlive the resolver.
  explicit Resolver(const std::vector<ClassSummary>& classes)
      : classes_(classes),
        results_(classes.size()),
        height_(classes.size(), 0),
        state_(classes.size(), State::unvisited),
        cyclic_(classes.size(), false),
        merges_(ecosystems::env::kMaxMergeStepsPerApplication) {
    for (size_t i = 0; i < classes.size(); ++i) {
      // `emplace` keeps the first entry, so with path-sorted input a duplicate name resolves to
      // the class from the earliest path.
      by_name_.emplace(classes[i].name, i);  // the first in path order
      by_module_name_.emplace(std::make_pair(std::string_view(classes[i].path), std::string_view(classes[i].name)), i);
    }
    // Once the merge budget is reached, no new root is started and the remaining classes stay
    // null.
    for (size_t i = 0; i < classes.size() && !merges_.reached(); ++i) resolve_from(i);
  }

  /// The fields (base fields first, a redeclared field replacing its base's)
  /// and configuration of class `i`, or null when it is no settings class:
  /// no base leads to BaseSettings, it lies on an inheritance cycle, its
  /// chain is deeper than the bound, or the merge budget ran out first.
  const Effective* effective(size_t i) const { return results_[i].get(); }
  bool budget_reached() const { return merges_.reached(); }

 private:
  enum class State : uint8_t { unvisited, visiting, done };

  /// The class a base of `from` refers to.
  std::optional<size_t> lookup(size_t from, std::string_view name) const {
    // A class of the same module wins over one elsewhere: if a.py and b.py each define `Base`, a
    // subclass in b.py gets b.py's.
    if (auto it = by_module_name_.find({classes_[from].path, name}); it != by_module_name_.end()) return it->second;
    if (auto it = by_name_.find(name); it != by_name_.end()) return it->second;
    return std::nullopt;
  }

  /// Depth-first from `root` with an explicit stack: each class is finished
  /// once all the classes its bases name are.
  void resolve_from(size_t root) {
    if (state_[root] != State::unvisited) return;
    struct Frame {
      size_t cls;
      size_t next_base;
    };
    std::vector<Frame> stack{{root, 0}};
    state_[root] = State::visiting;
    while (!stack.empty()) {
      // `top` refers into the stack; each push_back is followed at once by `continue`, so it is
      // never used after a reallocation.
      Frame& top = stack.back();
      const ClassSummary& c = classes_[top.cls];
      if (top.next_base < c.bases.size()) {
        const BaseRef& base = c.bases[top.next_base++];
        // BaseSettings itself needs no visit.
        if (base.is_base_settings) continue;
        const auto target = lookup(top.cls, base.name);
        if (!target || *target == top.cls) continue;
        // An unvisited base is pushed; a base still being visited closes a cycle; a finished base
        // needs nothing.
        if (state_[*target] == State::unvisited) {
          state_[*target] = State::visiting;
          stack.push_back({*target, 0});
        } else if (state_[*target] == State::visiting) {
          // Every class from the target up to here lies on a cycle.
          for (auto frame = stack.rbegin(); frame != stack.rend(); ++frame) {
            cyclic_[frame->cls] = true;
            if (frame->cls == *target) break;
          }
        }
        continue;
      }
      // The index is copied before pop_back, because `top` dangles afterwards.
      const size_t cls = top.cls;
      stack.pop_back();
      finish(cls);
      state_[cls] = State::done;
    }
  }

  void finish(size_t i) {
    const ClassSummary& c = classes_[i];
    // Python's method resolution puts the first base first: merge the
    // bases from the last one, so that earlier ones win.
    std::vector<EffectivePtr> inherited;
    bool settings = false;
    int height = 0;
    // For `class C(A, B)`, B is merged first and A after it, so a field declared in both ends up
    // as A's.
    for (auto base = c.bases.rbegin(); base != c.bases.rend(); ++base) {
      if (base->is_base_settings) {
        settings = true;
        continue;
      }
      const auto target = lookup(i, base->name);
      // A base that is unknown, not yet done (a cycle) or not a settings class adds nothing.
      if (!target || *target == i || state_[*target] != State::done || !results_[*target]) continue;
      // Heights grow along the chain: a class directly on BaseSettings has 0, its subclass 1, the
      // next one 2.
      height = std::max(height, height_[*target] + 1);
      inherited.push_back(results_[*target]);
      settings = true;
    }
    height_[i] = height;
    // Classes that are cyclic, too deep or past the budget keep a null result and so are no
    // settings classes.
    if (!settings || cyclic_[i] || height > kMaxInheritanceDepth || merges_.reached()) return;
    const bool adds_nothing = c.fields.empty() && !c.env_prefix && !c.case_sensitive;
    // `class Prod(Base): pass` shares Base's result and spends no merge steps.
    if (adds_nothing && inherited.size() == 1) {
      results_[i] = inherited.front();
      return;
    }
    auto out = std::make_shared<Effective>();
    std::unordered_map<std::string_view, size_t> position;
    // The first occurrence of a name fixes its position and a later one replaces it in place: base
    // fields [a, b] with `a` redeclared give [a', b].
    auto merge = [&](const SettingsField* field) {
      const auto [it, added] = position.emplace(field->name, out->fields.size());
      if (added) {
        out->fields.push_back(field);
      } else {
        out->fields[it->second] = field;
      }
    };
    for (const EffectivePtr& from : inherited) {
      // Each inherited field costs one merge step; when the budget cannot cover them, the partial
      // result is dropped and the class stays null.
      if (!merges_.spend(from->fields.size())) return;
      // A later base in this loop is an earlier base in the class, so its configuration wins; the
      // class's own, applied after, overrides all.
      if (from->env_prefix) out->env_prefix = from->env_prefix;
      if (from->case_sensitive) out->case_sensitive = from->case_sensitive;
      for (const SettingsField* field : from->fields) merge(field);
    }
    if (!merges_.spend(c.fields.size())) return;
    if (c.env_prefix) out->env_prefix = &*c.env_prefix;
    if (c.case_sensitive) out->case_sensitive = c.case_sensitive;
    for (const SettingsField& field : c.fields) merge(&field);
    results_[i] = std::move(out);
  }

  const std::vector<ClassSummary>& classes_;
  // `std::less<>` allows lookup by string_view.
  std::map<std::string_view, size_t, std::less<>> by_name_;
  std::map<std::pair<std::string_view, std::string_view>, size_t> by_module_name_;
  std::vector<EffectivePtr> results_;
  std::vector<int> height_;  ///< the longest chain of settings bases below each class
  std::vector<State> state_;
  std::vector<bool> cyclic_;
  ecosystems::env::WorkBudget merges_;
};

/// Splits `text` at top-level commas or bars.
std::vector<std::string_view> split_top(std::string_view text, char separator) {
  // The depth ignores brackets, so "Dict[str, int], str" split at ',' gives "Dict[str, int]" and "
  // str". There is always at least one part.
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
  // "str | None" gives "str"; "int | str" or a union of only None gives nothing.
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
  // Only the last dotted component counts: "pydantic.PostgresDsn" becomes "PostgresDsn", which
  // ends in "Dsn" and gives "url".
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
    // Nesting deeper than the sixteen rounds gives "unknown".
    annotation = trim(annotation);
    if (annotation.size() >= 2 && (annotation.front() == '"' || annotation.front() == '\'') &&
        annotation.back() == annotation.front()) {
      // "'Optional[int]'" is unwrapped to Optional[int] and read again.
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
    // With no subscript, or text not ending in ']', only the head decides the kind: "int" gives
    // "integer".
    if (open == std::string_view::npos || annotation.back() != ']') return kind_of_name(head);
    const std::string_view inner = annotation.substr(open + 1, annotation.size() - open - 2);
    if (head == "Optional") {
      // Optional[int] continues as "int".
      annotation = inner;
    } else if (head == "Annotated") {
      // Annotated[int, Field(gt=0)] continues as "int"; the metadata is dropped.
      annotation = split_top(inner, ',').front();
    } else if (head == "Union") {
      const auto single = single_non_none(split_top(inner, ','));
      if (!single) return "unknown";
      annotation = *single;
    } else {
      // Other generics are judged by their head: "list[str]" gives "list".
      return kind_of_name(head);
    }
  }
  return "unknown";
}

std::vector<ClassSummary> summarize_classes(const pysyntax::Module& module, const std::string& path) {
  SettingsNames names;
  // The BaseSettings names are collected once per module, before any class is read.
  collect_settings_names(module.body(), names);
  std::vector<ClassSummary> out;
  const ecosystems::env::SpanIndex index(module.text());
  for (const pysyntax::Stmt* stmt : module.body()) {
    // Only top-level classes are summarized; classes nested in functions or other classes are not.
    if (const auto* def = stmt->as<pysyntax::ClassDef>()) out.push_back(summarize(module, *def, path, names, index));
  }
  return out;
}

void settings_vars(const std::vector<ClassSummary>& classes, std::string_view dir, std::vector<model::EnvVar>& out,
                   std::vector<model::Diagnostic>& diagnostics) {
  const Resolver resolver(classes);
  ecosystems::env::RefusedNames refused;
  ecosystems::env::WorkBudget records(ecosystems::env::kMaxReadsPerApplication);
  // A field a subclass inherits unchanged gives the record its declaring
  // class gave (the same names, the same origin): it is emitted once.
  std::map<std::string_view, size_t> prefix_ids;
  std::set<std::tuple<const SettingsField*, size_t, bool>> emitted;
  for (size_t i = 0; i < classes.size() && !records.reached(); ++i) {
    const Effective* settings = resolver.effective(i);
    if (!settings) continue;
    const std::string_view prefix = settings->env_prefix ? std::string_view(*settings->env_prefix) : std::string_view();
    // Each distinct prefix gets a small number, so the dedupe key holds no string. The map's keys
    // are views into the summaries.
    const size_t prefix_id = prefix_ids.emplace(prefix, prefix_ids.size()).first->second;
    const bool case_sensitive = settings->case_sensitive.value_or(false);
    for (const SettingsField* field : settings->fields) {
      // A field with the same pointer, prefix and case rule gives the same record: when
      // `Prod(Base)` adds one field, only that field is new.
      if (!emitted.emplace(field, prefix_id, case_sensitive).second) continue;
      model::EnvVar v;
      if (field->aliases.empty()) {
        // The bound is checked before the prefix is copied.
        const std::string_view head = prefix.substr(0, ecosystems::env::kMaxNameBytes + 1);
        std::string name(head);
        if (name.size() <= ecosystems::env::kMaxNameBytes) name += field->name;
        // A refused name skips the field; `refused` gathers what is moved into the diagnostics at
        // the end.
        if (!refused.accept(name, field->path, field->span)) continue;
        v.names.push_back(std::move(name));
      } else {
        // Every alias must be accepted, and the first refusal drops the record without the later
        // aliases being checked.
        if (!std::all_of(field->aliases.begin(), field->aliases.end(),
                         [&](const std::string& a) { return refused.accept(a, field->path, field->span); })) {
          continue;
        }
        v.names = field->aliases;
        // Sorted and deduplicated: AliasChoices("B", "A", "B") gives ["A", "B"].
        std::sort(v.names.begin(), v.names.end());
        v.names.erase(std::unique(v.names.begin(), v.names.end()), v.names.end());
      }
      // The budget is spent only after the names pass; when it runs out, the outer loop's
      // condition ends the scan too.
      if (!records.spend()) break;
      v.required = !field->has_default;
      v.case_sensitive = case_sensitive;
      // Matched in any case, a name is set as environments conventionally
      // spell it: `acme_secret` is ACME_SECRET.
      if (!v.case_sensitive) {
        for (std::string& name : v.names) {
          // Only ASCII letters are uppercased; other bytes are left as they are.
          for (char& c : name) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
        }
      }
      v.value_kind = field->value_kind;
      v.has_default = field->has_default;
      v.default_is_computed = field->default_is_computed;
      v.source = std::string(ecosystems::env::kSourcePydantic);
      v.origin_path = field->path;
      v.origin_span = field->span;
      // Names the declaring class, not the subclass being emitted, e.g.
      // "AppSettings.database_url".
      v.origin_symbol = field->class_name + "." + field->name;
      v.confidence = "high";
      out.push_back(std::move(v));
    }
  }
  refused.move_to(diagnostics);
  if (resolver.budget_reached()) {
    diagnostics.push_back(ecosystems::env::work_budget_diagnostic(
        dir, "settings classes resolved until " + std::to_string(ecosystems::env::kMaxMergeStepsPerApplication) +
                 " field merges"));
  }
  if (records.reached()) {
    diagnostics.push_back(ecosystems::env::work_budget_diagnostic(
        dir, "settings fields taken until " + std::to_string(ecosystems::env::kMaxReadsPerApplication) + " variables"));
  }
}

}  // namespace tessan::ecosystems::python::env
