#include "ecosystems/python/env/call_reads.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <optional>
#include <set>

#include "ecosystems/env/name_refusal.h"
#include "ecosystems/env/positions.h"
#include "ecosystems/env/sources.h"
#include "ecosystems/env/vocabulary.h"
#include "ecosystems/env/work_budget.h"
#include "lib/pysyntax/tokenizer.h"

namespace tessan::ecosystems::python::env {

namespace {

using pysyntax::Tok;
using pysyntax::Token;

/// The typed readers of django-environ and environs and the value kind each
/// gives; `conventional` is the variable a reader takes when called without
/// a name (django-environ's `env.db()` reads DATABASE_URL).
struct TypedReader {
  std::string_view method;
  std::string_view kind;
  std::string_view conventional = {};
};
constexpr std::array<TypedReader, 17> kEnvironReaders = {{
    {"str", "string"},
    {"bool", "boolean"},
    {"int", "integer"},
    {"float", "float"},
    {"list", "list"},
    {"tuple", "list"},
    {"dict", "json"},
    {"json", "json"},
    {"url", "url"},
    {"db_url", "url", "DATABASE_URL"},
    {"db", "url", "DATABASE_URL"},
    {"cache_url", "url", "CACHE_URL"},
    {"cache", "url", "CACHE_URL"},
    {"email_url", "url", "EMAIL_URL"},
    {"email", "url", "EMAIL_URL"},
    {"search_url", "url", "SEARCH_URL"},
    {"path", "string"},
}};
constexpr std::array<TypedReader, 20> kEnvironsReaders = {{
    {"str", "string"},      {"bool", "boolean"},  {"int", "integer"},      {"float", "float"},
    {"decimal", "float"},   {"list", "list"},     {"dict", "json"},        {"json", "json"},
    {"url", "url"},         {"path", "string"},   {"datetime", "unknown"}, {"date", "unknown"},
    {"time", "unknown"},    {"timedelta", "unknown"}, {"uuid", "unknown"}, {"log_level", "unknown"},
    {"enum", "unknown"},    {"dj_db_url", "url"}, {"dj_email_url", "url"}, {"dj_cache_url", "url"},
}};

constexpr std::string_view kDatabaseUrl = "DATABASE_URL";

/// Names passed from module to module per kind: a real module binds a few;
/// the bound keeps hostile ones (thousands of aliases star-imported by
/// thousands of modules) linear.
constexpr size_t kMaxSharedNames = 64;

bool insert_shared(NameSet& into, const std::string& name) {
  return into.size() < kMaxSharedNames && into.insert(name).second;
}

void insert_if(NameSet& into, const NameSet& from, std::string_view name, const std::string& bound, bool& added) {
  if (from.contains(name)) added = insert_shared(into, bound) || added;
}

}  // namespace

bool Bindings::absorb(const Bindings& from, const FromImport& import) {
  bool added = false;
  const std::array<std::pair<NameSet*, const NameSet*>, 17> sets = {{
      {&os_modules, &from.os_modules},
      {&environ_names, &from.environ_names},
      {&getenv_names, &from.getenv_names},
      {&environ_modules, &from.environ_modules},
      {&env_classes, &from.env_classes},
      {&env_objects, &from.env_objects},
      {&environs_modules, &from.environs_modules},
      {&environs_classes, &from.environs_classes},
      {&environs_objects, &from.environs_objects},
      {&decouple_modules, &from.decouple_modules},
      {&decouple_classes, &from.decouple_classes},
      {&config_functions, &from.config_functions},
      {&starlette_classes, &from.starlette_classes},
      {&starlette_modules, &from.starlette_modules},
      {&starlette_configs, &from.starlette_configs},
      {&database_url_modules, &from.database_url_modules},
      {&database_url_functions, &from.database_url_functions},
  }};
  if (import.star) {
    // A star import brings the public module-level names.
    for (const auto& [into, source] : sets) {
      for (const std::string& name : *source) {
        if (!name.starts_with('_')) added = insert_shared(*into, name) || added;
      }
    }
    for (const auto& [name, wrapper] : from.wrappers) {
      if (!name.starts_with('_') && wrappers.size() < kMaxSharedNames) {
        added = wrappers.emplace(name, wrapper).second || added;
      }
    }
    return added;
  }
  for (const auto& [imported, bound] : import.names) {
    for (const auto& [into, source] : sets) insert_if(*into, *source, imported, bound, added);
    if (const auto it = from.wrappers.find(imported); it != from.wrappers.end() && wrappers.size() < kMaxSharedNames) {
      added = wrappers.emplace(bound, it->second).second || added;
    }
  }
  return added;
}

namespace {

/// A module-level function: its tokens and its parameters.
struct Function {
  size_t begin = 0;  ///< the `def`
  size_t end = 0;    ///< past the body
  std::string name;
  std::vector<std::string> params;
  std::vector<Default> defaults;  ///< per parameter
};

/// A test that a variable is set, such as `if "X" in os.environ:`: reads of
/// that variable among the tokens [begin, end) do not fail when it is unset.
/// `end` is the furthest end of this and the earlier guards of the name.
struct Guard {
  size_t begin = 0;
  size_t end = 0;
};

/// A quick test that a name is none of the names bound to a reader, by its
/// first byte and length: most names of a module are none, and a set look-up
/// for each of them, for every kind of reader, costs more than the search.
class BoundNames {
 public:
  explicit BoundNames(const Bindings& b, bool with_wrappers) {
    for (const NameSet* names : {&b.os_modules, &b.environ_names, &b.getenv_names, &b.env_objects,
                                 &b.environs_objects, &b.decouple_modules, &b.config_functions, &b.starlette_configs,
                                 &b.database_url_modules, &b.database_url_functions}) {
      for (const std::string& name : *names) add(name);
    }
    if (with_wrappers) {
      for (const auto& [name, wrapper] : b.wrappers) add(name);
    }
  }

  /// False when `name` is certainly not bound.
  bool may_hold(std::string_view name) const { return !name.empty() && shapes_[shape(name)]; }

 private:
  static size_t shape(std::string_view name) {
    return static_cast<unsigned char>(name[0]) * kLengths + std::min(name.size(), kLengths - 1);
  }
  void add(std::string_view name) {
    if (!name.empty()) shapes_.set(shape(name));
  }

  static constexpr size_t kLengths = 32;
  std::bitset<256 * kLengths> shapes_;
};

}  // namespace

class ModuleReads::Impl {
 public:
  Impl(std::string_view text, std::string path) : text_(text), path_(std::move(path)), index_(text) {
    std::vector<pysyntax::SyntaxError> errors;
    tokens_ = pysyntax::tokenize(text_, errors);
    match_brackets();
    read_imports();
    read_functions();
  }

  const std::string& path() const { return path_; }
  Bindings& bindings() { return b_; }

  /// `x = environ.Env(...)`, `x = Env(...)`, `x = AutoConfig(...)`, `x = Config(...)`.
  void bind_objects() {
    for (size_t i = 0; i + 2 < tokens_.size(); ++i) {
      if (kind(i) != Tok::Name || kind(i + 1) != Tok::Equal || kind(i + 2) != Tok::Name || after_dot(i)) continue;
      size_t end = 0;
      const bool env = callee_is(i + 2, b_.env_classes, b_.environ_modules, {"Env"}, end);
      const bool environs = callee_is(i + 2, b_.environs_classes, b_.environs_modules, {"Env"}, end);
      const bool decouple = callee_is(i + 2, b_.decouple_classes, b_.decouple_modules, {"AutoConfig", "Config"}, end);
      const bool starlette = callee_is(i + 2, b_.starlette_classes, b_.starlette_modules, {"Config"}, end);
      if (!env && !environs && !decouple && !starlette) continue;
      const std::string name(text(i));
      if (env) b_.env_objects.insert(name);
      if (environs) b_.environs_objects.insert(name);
      if (decouple) b_.config_functions.insert(name);
      if (starlette) b_.starlette_configs.insert(name);
    }
  }

  void find_wrappers() {
    collecting_ = true;
    // Wrappers are not matched while they are being collected.
    const BoundNames bound(b_, false);
    for (const Function& f : functions_) {
      current_ = &f;
      for (size_t i = f.begin; i < f.end; ++i) {
        if (tokens_[i].kind == Tok::Name && !after_dot(i) && bound.may_hold(text(i))) match_read(i);
      }
    }
    current_ = nullptr;
    collecting_ = false;
  }

  void find_reads(const std::function<const StringConstants&()>& constants, std::vector<model::EnvVar>& out,
                  std::vector<model::Diagnostic>& diagnostics) {
    constants_ = &constants;
    out_ = &out;
    const BoundNames bound(b_, true);
    find_guards(bound);
    for (size_t i = 0; i < tokens_.size(); ++i) {
      if (tokens_[i].kind == Tok::Name && !after_dot(i) && bound.may_hold(text(i))) match_read(i);
    }
    constants_ = nullptr;
    refused_.move_to(diagnostics);
    if (reads_.reached()) {
      diagnostics.push_back(ecosystems::env::work_budget_diagnostic(
          path_, "variable reads taken until " + std::to_string(ecosystems::env::kMaxReadsPerFile)));
    }
  }

 private:
  std::string_view text(size_t i) const { return text_.substr(tokens_[i].begin, tokens_[i].end - tokens_[i].begin); }
  Tok kind(size_t i) const { return i < tokens_.size() ? tokens_[i].kind : Tok::EndMarker; }
  bool is_name(size_t i, std::string_view name) const { return kind(i) == Tok::Name && text(i) == name; }
  bool after_dot(size_t i) const { return i > 0 && tokens_[i - 1].kind == Tok::Dot; }

  /// The partner of every bracket token, found once so that no argument
  /// list is scanned more than once however deeply calls nest.
  void match_brackets() {
    partner_.assign(tokens_.size(), kNone);
    std::vector<size_t> open;
    for (size_t i = 0; i < tokens_.size(); ++i) {
      const Tok k = tokens_[i].kind;
      if (k == Tok::LPar || k == Tok::LSqb || k == Tok::LBrace) {
        open.push_back(i);
      } else if ((k == Tok::RPar || k == Tok::RSqb || k == Tok::RBrace) && !open.empty()) {
        partner_[open.back()] = i;
        open.pop_back();
      }
    }
  }

  /// A dotted name starting at `i`; `end` is set past it.
  std::string dotted(size_t i, size_t& end) const {
    std::string out;
    while (kind(i) == Tok::Name) {
      out += text(i);
      if (kind(i + 1) != Tok::Dot || kind(i + 2) != Tok::Name) {
        ++i;
        break;
      }
      out += '.';
      i += 2;
    }
    end = i;
    return out;
  }

  void bind_module(std::string_view module, std::string_view bound, bool aliased) {
    const std::string_view top = module.substr(0, module.find('.'));
    if (aliased && module == "starlette.config") b_.starlette_modules.insert(std::string(bound));
    if (aliased && top != module) return;  // `import os.path as p` binds os.path
    const std::string name(aliased ? bound : top);
    if (top == "os") b_.os_modules.insert(name);
    if (top == "environ") b_.environ_modules.insert(name);
    if (top == "environs") b_.environs_modules.insert(name);
    if (top == "decouple") b_.decouple_modules.insert(name);
    if (top == "dj_database_url") b_.database_url_modules.insert(name);
  }

  void bind_from(std::string_view module, std::string_view imported, std::string_view bound) {
    const std::string name(bound);
    if (module == "os" && imported == "environ") b_.environ_names.insert(name);
    if (module == "os" && imported == "getenv") b_.getenv_names.insert(name);
    if (module == "environ" && imported == "Env") b_.env_classes.insert(name);
    if (module == "environs" && imported == "Env") b_.environs_classes.insert(name);
    if (module == "decouple" && imported == "config") b_.config_functions.insert(name);
    if (module == "decouple" && (imported == "AutoConfig" || imported == "Config")) b_.decouple_classes.insert(name);
    if (module == "starlette.config" && imported == "Config") b_.starlette_classes.insert(name);
    if (module == "dj_database_url" && imported == "config") b_.database_url_functions.insert(name);
  }

  /// `import a.b [as c], ...` and `from a import b [as c], ...` anywhere.
  void read_imports() {
    for (size_t i = 0; i < tokens_.size(); ++i) {
      if (kind(i) == Tok::Import && (i == 0 || kind(i - 1) != Tok::Name)) {
        size_t j = i + 1;
        while (kind(j) == Tok::Name) {
          const std::string module = dotted(j, j);
          const bool aliased = kind(j) == Tok::As && kind(j + 1) == Tok::Name;
          bind_module(module, aliased ? text(j + 1) : std::string_view(), aliased);
          if (aliased) j += 2;
          if (kind(j) != Tok::Comma) break;
          ++j;
        }
      } else if (kind(i) == Tok::From && kind(i + 1) == Tok::Name) {
        size_t j = i + 1;
        const std::string module = dotted(j, j);
        if (kind(j) != Tok::Import) continue;
        ++j;
        if (kind(j) == Tok::LPar) ++j;
        while (kind(j) == Tok::Name) {
          const std::string_view imported = text(j);
          const bool aliased = kind(j + 1) == Tok::As && kind(j + 2) == Tok::Name;
          bind_from(module, imported, aliased ? text(j + 2) : imported);
          j += aliased ? 3 : 1;
          if (kind(j) != Tok::Comma) break;
          ++j;
        }
      }
    }
  }

  /// The module-level `def`s with their parameters and the extent of their
  /// bodies, in one pass over the tokens.
  void read_functions() {
    int depth = 0;
    for (size_t i = 0; i < tokens_.size(); ++i) {
      const Tok k = kind(i);
      if (k == Tok::Indent) ++depth;
      if (k == Tok::Dedent) --depth;
      if (k != Tok::Def || depth != 0 || kind(i + 1) != Tok::Name || kind(i + 2) != Tok::LPar) continue;
      const size_t close = partner_[i + 2];
      if (close == kNone) continue;
      Function f;
      f.begin = i;
      f.name = std::string(text(i + 1));
      for (const Argument& a : arguments(i + 2)) {
        size_t at = a.keyword.empty() ? a.begin : a.begin - 2;
        while (at < a.end && (kind(at) == Tok::Star || kind(at) == Tok::DoubleStar || kind(at) == Tok::Slash)) ++at;
        if (at >= a.end || kind(at) != Tok::Name) continue;
        f.params.emplace_back(text(at));
        f.defaults.push_back(a.keyword.empty() ? parameter_default(at, a.end) : default_of(a));
      }
      // The body: an indented block after the colon, or the rest of the line.
      size_t j = close + 1;
      while (j < tokens_.size() && kind(j) != Tok::Newline) ++j;
      if (kind(j + 1) == Tok::Indent) {
        int inner = 0;
        for (j = j + 1; j < tokens_.size(); ++j) {
          if (kind(j) == Tok::Indent) ++inner;
          if (kind(j) == Tok::Dedent && --inner == 0) break;
        }
      }
      f.end = std::min(j, tokens_.size());
      functions_.push_back(std::move(f));
    }
  }

  /// The default of an annotated parameter `name: T = value` (the argument
  /// splitter sees no keyword there).
  Default parameter_default(size_t at, size_t end) const {
    for (size_t j = at; j < end; ++j) {
      if (kind(j) == Tok::Equal) return default_of(Argument{j + 1, end, {}});
    }
    return Default::none;
  }

  /// Whether a callee starting at `i` is `C` or `m.C` for a class `C` of
  /// `classes` or the attribute `attr` of a module in `modules`; `end` past it.
  bool callee_is(size_t i, const NameSet& classes, const NameSet& modules,
                 std::initializer_list<std::string_view> attrs, size_t& end) const {
    if (kind(i) != Tok::Name) return false;
    if (classes.contains(text(i)) && kind(i + 1) == Tok::LPar) {
      end = i + 1;
      return true;
    }
    if (!modules.contains(text(i)) || kind(i + 1) != Tok::Dot || kind(i + 2) != Tok::Name || kind(i + 3) != Tok::LPar) {
      return false;
    }
    for (std::string_view attr : attrs) {
      if (text(i + 2) == attr) {
        end = i + 3;
        return true;
      }
    }
    return false;
  }

  /// One argument: its tokens [begin, end) and its keyword, if any.
  struct Argument {
    size_t begin = 0;
    size_t end = 0;
    std::string_view keyword;
  };

  /// The arguments between the bracket at `open` and its partner.
  std::vector<Argument> arguments(size_t open) const {
    std::vector<Argument> out;
    const size_t close = partner_[open];
    size_t start = open + 1;
    for (size_t i = start; i <= close; ++i) {
      if (i < close && partner_[i] != kNone && partner_[i] < close) {
        i = partner_[i];
        continue;
      }
      if (i != close && kind(i) != Tok::Comma) continue;
      if (i > start) {
        Argument arg{start, i, {}};
        if (kind(start) == Tok::Name && kind(start + 1) == Tok::Equal) {
          arg.keyword = text(start);
          arg.begin = start + 2;
        }
        out.push_back(arg);
      }
      start = i + 1;
    }
    return out;
  }

  /// The value of the module-level string constant `name`, or null. A
  /// constant's name is its assignment's target: it starts a statement (or
  /// stands in the parentheses that do), outside any function, class or
  /// loop body, and comes right before `=`, `:` or the `)` around it. Any
  /// other name is answered without the constants, whose search needs the
  /// module's tree.
  const std::string* constant(std::string_view name) const {
    if (!assigned_) find_assigned();
    if (!assigned_->contains(name)) return nullptr;
    const StringConstants& constants = (*constants_)();
    const auto it = constants.find(name);
    return it == constants.end() ? nullptr : &it->second;
  }

  /// Whether a statement's target may follow this token: the end of a
  /// line, a `;`, the `:` of a compound statement's header, an opening
  /// parenthesis, or bytes the tokenizer could not read (a statement may
  /// still follow them: when in doubt, a name counts).
  static bool starts_target(Tok previous) {
    return previous == Tok::Newline || previous == Tok::Indent || previous == Tok::Dedent || previous == Tok::Semi ||
           previous == Tok::Colon || previous == Tok::LPar || previous == Tok::Error;
  }

  /// Whether a line starting with this token heads a body whose bindings
  /// are no module constants. (Any other body may be an `if` or `try`, whose
  /// bindings are: counting it in costs only a look-up.)
  static bool heads_closed_body(Tok first) {
    return first == Tok::Def || first == Tok::Class || first == Tok::Async || first == Tok::For ||
           first == Tok::While || first == Tok::With;
  }

  /// The names that may be module constants (see `constant`), following
  /// the blocks by the INDENT and DEDENT tokens the parser follows too.
  void find_assigned() const {
    assigned_.emplace();
    std::vector<bool> enclosing;  ///< per open block, whether it was closed
    bool closed = false;          ///< inside a body of `heads_closed_body`
    size_t line_first = 0;        ///< the first token of the current line
    Tok header = Tok::EndMarker;  ///< the first token of the last line ended
    for (size_t i = 0; i < tokens_.size(); ++i) {
      const Tok k = tokens_[i].kind;
      if (k == Tok::Newline) {
        header = kind(line_first);
        line_first = i + 1;
        continue;
      }
      if (k == Tok::Indent) {
        enclosing.push_back(closed);
        closed = closed || heads_closed_body(header);
        line_first = i + 1;
        continue;
      }
      if (k == Tok::Dedent) {
        if (!enclosing.empty()) {
          closed = enclosing.back();
          enclosing.pop_back();
        }
        line_first = i + 1;
        continue;
      }
      if (k != Tok::Name || closed || (i > 0 && !starts_target(tokens_[i - 1].kind))) continue;
      // A body on its header's line (`def f(): x = 1; y = 2`).
      if (i > line_first && heads_closed_body(kind(line_first))) continue;
      const Tok next = kind(i + 1);
      if (next == Tok::Equal || next == Tok::Colon || next == Tok::RPar) assigned_->insert(text(i));
    }
  }

  /// Appends no more than a refused name needs: a long constant read many
  /// times is never copied whole.
  static void append_bounded(std::string& out, std::string_view part) {
    constexpr size_t kKept = ecosystems::env::kMaxNameBytes + 1;
    if (out.size() < kKept) out.append(part.substr(0, kKept - out.size()));
  }

  /// The text a name argument spells: string literals, f-strings whose
  /// fields are bare constants, and constants, joined by `+`.
  std::optional<std::string> name_value(const Argument& arg) const {
    if (!constants_) return std::nullopt;
    std::string out;
    bool expect_part = true;
    for (size_t i = arg.begin; i < arg.end; ++i) {
      const Tok k = kind(i);
      if (!expect_part) {
        if (k != Tok::Plus) return std::nullopt;
        expect_part = true;
        continue;
      }
      if (k == Tok::String) {
        auto part = string_literal_value(text(i));
        if (!part) return std::nullopt;
        append_bounded(out, *part);
        if (kind(i + 1) != Tok::String && kind(i + 1) != Tok::FStringStart) expect_part = false;
      } else if (k == Tok::Name) {
        const std::string* value = constant(text(i));
        if (!value) return std::nullopt;
        append_bounded(out, *value);
        expect_part = false;
      } else if (k == Tok::FStringStart) {
        if (!fstring_value(i, out)) return std::nullopt;
        if (kind(i + 1) != Tok::String && kind(i + 1) != Tok::FStringStart) expect_part = false;
      } else {
        return std::nullopt;
      }
    }
    if (expect_part) return std::nullopt;
    return out;
  }

  /// Appends the text of the f-string starting at `i` and moves `i` to its
  /// end; false when a field is anything but a constant.
  bool fstring_value(size_t& i, std::string& out) const {
    const std::string_view start = text(i);
    if (start.find_first_of("rR") != std::string_view::npos) return false;
    for (++i; i < tokens_.size() && kind(i) != Tok::FStringEnd; ++i) {
      if (kind(i) == Tok::FStringMiddle) {
        const std::string_view middle = text(i);
        if (middle.find_first_of("{}\\") != std::string_view::npos) return false;
        append_bounded(out, middle);
      } else if (kind(i) == Tok::LBrace && kind(i + 1) == Tok::Name && kind(i + 2) == Tok::RBrace) {
        const std::string* value = constant(text(i + 1));
        if (!value) return false;
        append_bounded(out, *value);
        i += 2;
      } else {
        return false;
      }
    }
    return kind(i) == Tok::FStringEnd;
  }

  Default default_of(const Argument& arg) const {
    const size_t n = arg.end - arg.begin;
    const Tok first = kind(arg.begin);
    if (n == 1 && first == Tok::None) return Default::none;  // the same as no default
    if (n == 1 && (first == Tok::String || first == Tok::Number || first == Tok::True || first == Tok::False)) {
      return Default::literal;
    }
    return literal_tokens(arg) ? Default::literal : Default::computed;
  }

  /// Literals only, possibly signed, adjacent or inside displays such as
  /// `[]`, `("a", 1)` or `{"k": True}`.
  bool literal_tokens(const Argument& arg) const {
    for (size_t i = arg.begin; i < arg.end; ++i) {
      switch (kind(i)) {
        case Tok::String: case Tok::Number: case Tok::True: case Tok::False: case Tok::None:
        case Tok::Minus: case Tok::Comma: case Tok::Colon: case Tok::LSqb: case Tok::RSqb:
        case Tok::LPar: case Tok::RPar: case Tok::LBrace: case Tok::RBrace:
          break;
        default:
          return false;
      }
    }
    return true;
  }

  const Argument* find_keyword(const std::vector<Argument>& args, std::string_view keyword) const {
    for (const auto& a : args) {
      if (a.keyword == keyword) return &a;
    }
    return nullptr;
  }

  const Argument* positional(const std::vector<Argument>& args, size_t n) const {
    return n < args.size() && args[n].keyword.empty() ? &args[n] : nullptr;
  }

  /// The argument given by keyword or else at position `n`.
  const Argument* argument(const std::vector<Argument>& args, std::string_view keyword, size_t n) const {
    const Argument* a = find_keyword(args, keyword);
    return a ? a : positional(args, n);
  }

  /// The parameter of the function being searched for wrappers that an
  /// argument is, when it is one plain name.
  std::optional<size_t> parameter(const Argument* arg) const {
    if (!current_ || !arg || arg->end != arg->begin + 1 || kind(arg->begin) != Tok::Name) return std::nullopt;
    const auto& params = current_->params;
    const auto it = std::find(params.begin(), params.end(), text(arg->begin));
    if (it == params.end()) return std::nullopt;
    return static_cast<size_t>(it - params.begin());
  }

  /// A read of the variable `name_arg` names. While wrappers are searched,
  /// a read whose name is a parameter of the enclosing function makes that
  /// function a wrapper; otherwise a literal name makes a record.
  void emit(const Argument& name_arg, Missing missing, const Argument* default_arg, std::string_view kind_text,
            std::string_view source, std::string symbol, size_t first, size_t last) {
    if (collecting_) return note_wrapper(name_arg, missing, default_arg, kind_text, source);
    auto name = name_value(name_arg);
    if (!name) return;
    record(std::move(*name), missing, default_arg ? default_of(*default_arg) : Default::none, kind_text, source,
           std::move(symbol), first, last);
  }

  void record(std::string name, Missing missing, Default d, std::string_view kind_text, std::string_view source,
              std::string symbol, size_t first, size_t last) {
    const model::Span span = index_.span(tokens_[first].begin, tokens_[last].end);
    if (!refused_.accept(name, path_, span)) return;
    if (!reads_.spend()) return;
    if (missing == Missing::fails && guarded(name, first)) missing = Missing::optional;
    model::EnvVar v;
    v.names.push_back(std::move(name));
    v.case_sensitive = true;
    v.value_kind = std::string(kind_text);
    v.has_default = missing == Missing::defaulted || d != Default::none;
    v.default_is_computed = d == Default::computed;
    v.required = missing == Missing::fails && d == Default::none;
    v.source = std::string(source);
    v.origin_path = path_;
    v.origin_span = span;
    v.origin_symbol = std::move(symbol);
    v.confidence = "high";
    out_->push_back(std::move(v));
  }

  void note_wrapper(const Argument& name_arg, Missing missing, const Argument* default_arg,
                    std::string_view kind_text, std::string_view source) {
    const auto name_param = parameter(&name_arg);
    if (!name_param || b_.wrappers.contains(current_->name)) return;
    Wrapper w;
    w.name_param = *name_param;
    w.name_keyword = current_->params[*name_param];
    auto default_param = parameter(default_arg);
    if (!default_param && !default_arg) default_param = returned_parameter(*name_param);
    if (default_param) {
      w.default_param = default_param;
      w.default_keyword = current_->params[*default_param];
      w.parameter_default = current_->defaults[*default_param];
    } else if (default_arg) {
      w.read_default = default_of(*default_arg);
    }
    w.missing = missing;
    w.value_kind = std::string(kind_text);
    w.source = std::string(source);
    b_.wrappers.emplace(current_->name, std::move(w));
  }

  /// A parameter other than the name that the function being searched
  /// returns as it is (`if value is None: return default`): the caller's
  /// fallback when the variable is unset.
  std::optional<size_t> returned_parameter(size_t name_param) const {
    for (size_t i = current_->begin; i + 1 < current_->end; ++i) {
      if (kind(i) != Tok::Return || kind(i + 1) != Tok::Name) continue;
      const Tok after = kind(i + 2);
      if (after != Tok::Newline && after != Tok::Semi && after != Tok::EndMarker) continue;
      const Argument returned{i + 1, i + 2, {}};
      const auto param = parameter(&returned);
      if (param && *param != name_param) return param;
    }
    return std::nullopt;
  }

  /// `name("X", ...)` for a wrapper `name`: the read the wrapper makes.
  void call_wrapper(size_t i, const Wrapper& w) {
    const size_t open = i + 1;
    if (partner_[open] == kNone || (i > 0 && kind(i - 1) == Tok::Def)) return;
    const std::vector<Argument> args = arguments(open);
    const Argument* name_arg = argument(args, w.name_keyword, w.name_param);
    if (!name_arg) return;
    auto name = name_value(*name_arg);
    if (!name) return;
    Default d = w.read_default;
    if (w.default_param) {
      const Argument* given = argument(args, w.default_keyword, *w.default_param);
      d = given ? default_of(*given) : w.parameter_default;
    }
    record(std::move(*name), w.missing, d, w.value_kind, w.source, std::string(text(i)), i, partner_[open]);
  }

  /// The length of an `os.environ` receiver at `i`, 0 when there is none.
  size_t environ_receiver(size_t i) const {
    if (kind(i) != Tok::Name) return 0;
    if (b_.environ_names.contains(text(i))) return 1;
    if (b_.os_modules.contains(text(i)) && kind(i + 1) == Tok::Dot && is_name(i + 2, "environ")) return 3;
    return 0;
  }

  /// The tokens of `os.getenv(`/`getenv(` at `i`: the position of the bracket, or 0.
  size_t getenv_call(size_t i) const {
    if (kind(i) != Tok::Name) return 0;
    if (b_.getenv_names.contains(text(i)) && kind(i + 1) == Tok::LPar) return i + 1;
    if (b_.os_modules.contains(text(i)) && kind(i + 1) == Tok::Dot && is_name(i + 2, "getenv") &&
        kind(i + 3) == Tok::LPar) {
      return i + 3;
    }
    return 0;
  }

  void match_read(size_t i) {
    if (const size_t n = environ_receiver(i)) return match_environ(i, i + n);
    if (const size_t open = getenv_call(i)) return os_call(open, Missing::optional, "os.getenv", i);
    const std::string_view name = text(i);
    if (b_.env_objects.contains(name)) return match_reader_object(i, kEnvironReaders, ecosystems::env::kSourceDjangoEnviron);
    if (b_.environs_objects.contains(name)) return match_reader_object(i, kEnvironsReaders, ecosystems::env::kSourceEnvirons);
    if (b_.starlette_configs.contains(name) && kind(i + 1) == Tok::LPar) return match_starlette(i);
    const bool config = b_.config_functions.contains(name) && kind(i + 1) == Tok::LPar;
    const bool module_config = b_.decouple_modules.contains(name) && kind(i + 1) == Tok::Dot &&
                               is_name(i + 2, "config") && kind(i + 3) == Tok::LPar;
    if (config || module_config) return match_decouple(config ? i + 1 : i + 3, i);
    const bool database_url = b_.database_url_functions.contains(name) && kind(i + 1) == Tok::LPar;
    const bool module_database_url = b_.database_url_modules.contains(name) && kind(i + 1) == Tok::Dot &&
                                     is_name(i + 2, "config") && kind(i + 3) == Tok::LPar;
    if (database_url || module_database_url) return match_database_url(database_url ? i + 1 : i + 3, i);
    if (!collecting_ && kind(i + 1) == Tok::LPar) {
      if (const auto it = b_.wrappers.find(name); it != b_.wrappers.end()) call_wrapper(i, it->second);
    }
  }

  /// `os.getenv`, `os.environ.get` or `os.environ.setdefault` with its call
  /// at `open`: the name first, the default second (or `default=`).
  void os_call(size_t open, Missing missing, std::string_view symbol, size_t first) {
    if (partner_[open] == kNone) return;
    const std::vector<Argument> args = arguments(open);
    const Argument* name = argument(args, "key", 0);
    if (!name) return;
    emit(*name, missing, argument(args, "default", 1), "string", ecosystems::env::kSourceOsEnviron, std::string(symbol),
         first, partner_[open]);
  }

  void match_environ(size_t first, size_t j) {
    if (kind(j) == Tok::LSqb && partner_[j] != kNone) {
      const size_t close = partner_[j];
      // A write or a deletion is no read.
      if (kind(close + 1) == Tok::Equal || pysyntax::is_augassign(kind(close + 1))) return;
      if (first > 0 && kind(first - 1) == Tok::Del) return;
      const Argument key{j + 1, close, {}};
      return emit(key, Missing::fails, nullptr, "string", ecosystems::env::kSourceOsEnviron, "os.environ", first,
                  close);
    }
    if (kind(j) != Tok::Dot || kind(j + 2) != Tok::LPar) return;
    const size_t open = j + 2;
    if (is_name(j + 1, "get")) {
      os_call(open, Missing::optional, "os.environ.get", first);
    } else if (is_name(j + 1, "setdefault")) {
      os_call(open, Missing::defaulted, "os.environ.setdefault", first);
    }
  }

  /// `env("X", ...)` or `env.kind("X", ...)` of django-environ or environs:
  /// a missing variable without a default fails (ImproperlyConfigured,
  /// EnvError). A typed reader takes its default second; the bare call of
  /// django-environ takes `cast` second.
  template <size_t N>
  void match_reader_object(size_t i, const std::array<TypedReader, N>& readers, std::string_view source) {
    std::string_view value_kind = "string";
    std::string_view conventional;
    std::string symbol(text(i));
    size_t open = i + 1;
    size_t default_at = source == ecosystems::env::kSourceDjangoEnviron ? 2 : 1;
    if (kind(i + 1) == Tok::Dot && kind(i + 2) == Tok::Name && kind(i + 3) == Tok::LPar) {
      const auto reader = std::find_if(readers.begin(), readers.end(),
                                       [&](const TypedReader& r) { return r.method == text(i + 2); });
      if (reader == readers.end()) return;
      value_kind = reader->kind;
      conventional = reader->conventional;
      symbol += "." + std::string(reader->method);
      open = i + 3;
      default_at = 1;
    }
    if (kind(open) != Tok::LPar || partner_[open] == kNone) return;
    const std::vector<Argument> args = arguments(open);
    const Argument* name = argument(args, "var", 0);
    const Argument* default_arg = argument(args, "default", default_at);
    if (name) {
      return emit(*name, Missing::fails, default_arg, value_kind, source, std::move(symbol), i, partner_[open]);
    }
    if (!conventional.empty() && !collecting_) {
      record(std::string(conventional), Missing::fails, default_arg ? default_of(*default_arg) : Default::none,
             value_kind, source, std::move(symbol), i, partner_[open]);
    }
  }

  /// `config("X", cast=..., default=...)` of a starlette `Config`: `cast`
  /// second, `default` third; a missing variable without one fails.
  void match_starlette(size_t i) {
    const size_t open = i + 1;
    if (partner_[open] == kNone) return;
    const std::vector<Argument> args = arguments(open);
    const Argument* name = argument(args, "key", 0);
    if (!name) return;
    emit(*name, Missing::fails, argument(args, "default", 2), cast_kind(argument(args, "cast", 1)),
         ecosystems::env::kSourceStarlette, std::string(text(i)), i, partner_[open]);
  }

  /// `config("X", default=..., cast=...)`: a missing variable without a
  /// default fails (python-decouple raises UndefinedValueError).
  void match_decouple(size_t open, size_t first) {
    if (partner_[open] == kNone) return;
    const std::vector<Argument> args = arguments(open);
    const Argument* name = positional(args, 0);
    if (!name) return;
    emit(*name, Missing::fails, argument(args, "default", 1), cast_kind(find_keyword(args, "cast")),
         ecosystems::env::kSourceDecouple, std::string(text(first)), first, partner_[open]);
  }

  /// `dj_database_url.config(env="X", default=...)`: DATABASE_URL unless
  /// `env` names another; a missing variable gives an empty configuration.
  void match_database_url(size_t open, size_t first) {
    if (partner_[open] == kNone) return;
    const std::vector<Argument> args = arguments(open);
    const Argument* default_arg = argument(args, "default", 1);
    if (const Argument* name = argument(args, "env", 0)) {
      return emit(*name, Missing::optional, default_arg, "url", ecosystems::env::kSourceDatabaseUrl,
                  "dj_database_url.config", first, partner_[open]);
    }
    if (collecting_) return;
    record(std::string(kDatabaseUrl), Missing::optional, default_arg ? default_of(*default_arg) : Default::none, "url",
           ecosystems::env::kSourceDatabaseUrl, "dj_database_url.config", first, partner_[open]);
  }

  std::string_view cast_kind(const Argument* cast) const {
    if (!cast || cast->end <= cast->begin) return "string";
    const std::string_view head = text(cast->begin);
    if (cast->end - cast->begin == 1) {
      if (head == "bool") return "boolean";
      if (head == "int") return "integer";
      if (head == "float") return "float";
      if (head == "str") return "string";
      if (head == "Json") return "json";
      if (head == "Secret") return "secret";
      if (head == "CommaSeparatedStrings") return "list";
    }
    if (head == "Csv") return "list";
    return "unknown";
  }

  /// The literal name a test that the variable is set names at `i`:
  /// `"X" in os.environ`, or `os.environ.get("X")` / `os.getenv("X")`
  /// used as a condition; `end` past the test.
  std::optional<std::string> tested_name(size_t i, bool& as_value, size_t& end) const {
    if (kind(i) == Tok::String && kind(i + 1) == Tok::In && environ_receiver(i + 2)) {
      as_value = false;
      end = i + 2 + environ_receiver(i + 2);
      return string_literal_value(text(i));
    }
    size_t open = getenv_call(i);
    if (!open && environ_receiver(i)) {
      const size_t j = i + environ_receiver(i);
      if (kind(j) == Tok::Dot && is_name(j + 1, "get") && kind(j + 2) == Tok::LPar) open = j + 2;
    }
    if (!open || partner_[open] == kNone || kind(open + 1) != Tok::String) return std::nullopt;
    as_value = true;
    end = partner_[open] + 1;
    return string_literal_value(text(open + 1));
  }

  /// Tests that a variable is set guard the reads of that variable in their
  /// statement (`... and os.environ["X"]`, a conditional expression) and,
  /// in the condition of an `if`, `elif` or `while`, the
  /// block it opens.
  void find_guards(const BoundNames& bound) {
    size_t statement = 0;
    for (size_t i = 0; i < tokens_.size(); ++i) {
      const Tok k = kind(i);
      if (k == Tok::Newline || k == Tok::Indent || k == Tok::Dedent || k == Tok::Semi) {
        statement = i + 1;
        continue;
      }
      // A test starts with a string (`"X" in os.environ`) or a bound name.
      if (k != Tok::String && !(k == Tok::Name && bound.may_hold(text(i)))) continue;
      bool as_value = false;
      size_t end = 0;
      const auto name = tested_name(i, as_value, end);
      if (!name) continue;
      const Tok opener = kind(statement);
      const bool condition = opener == Tok::If || opener == Tok::Elif || opener == Tok::While;
      // A value read counts as a test only where its truth is what matters.
      if (as_value && !condition && kind(end) != Tok::And) continue;
      size_t last = i;
      while (last < tokens_.size() && kind(last) != Tok::Newline && kind(last) != Tok::Semi) ++last;
      if (condition && kind(last + 1) == Tok::Indent) {
        int inner = 0;
        for (last = last + 1; last < tokens_.size(); ++last) {
          if (kind(last) == Tok::Indent) ++inner;
          if (kind(last) == Tok::Dedent && --inner == 0) break;
        }
      }
      // Guards of one name arrive in order of their start; each keeps the
      // furthest end of those before it, so one search answers a read.
      auto& list = guards_[std::move(*name)];
      const size_t reach = list.empty() ? last : std::max(last, list.back().end);
      list.push_back(Guard{statement, reach});
    }
  }

  bool guarded(const std::string& name, size_t at) const {
    const auto it = guards_.find(name);
    if (it == guards_.end()) return false;
    const auto& list = it->second;
    const auto after = std::upper_bound(list.begin(), list.end(), at,
                                        [](size_t position, const Guard& g) { return position < g.begin; });
    return after != list.begin() && at < std::prev(after)->end;
  }

  static constexpr size_t kNone = static_cast<size_t>(-1);
  std::string_view text_;
  std::string path_;
  /// Set while reads are found; unset while wrappers are collected.
  const std::function<const StringConstants&()>* constants_ = nullptr;
  /// The names that stand where an assignment's target does, found once.
  mutable std::optional<std::set<std::string_view>> assigned_;
  std::vector<model::EnvVar>* out_ = nullptr;
  ecosystems::env::RefusedNames refused_;
  ecosystems::env::WorkBudget reads_{ecosystems::env::kMaxReadsPerFile};
  ecosystems::env::SpanIndex index_;
  std::vector<Token> tokens_;
  std::vector<size_t> partner_;
  std::vector<Function> functions_;
  std::map<std::string, std::vector<Guard>, std::less<>> guards_;
  const Function* current_ = nullptr;
  bool collecting_ = false;
  Bindings b_;
};

ModuleReads::ModuleReads(std::string_view text, std::string path)
    : impl_(std::make_unique<Impl>(text, std::move(path))) {}
ModuleReads::~ModuleReads() = default;
ModuleReads::ModuleReads(ModuleReads&&) noexcept = default;
const std::string& ModuleReads::path() const { return impl_->path(); }
Bindings& ModuleReads::bindings() { return impl_->bindings(); }
void ModuleReads::bind_objects() { impl_->bind_objects(); }
void ModuleReads::find_wrappers() { impl_->find_wrappers(); }
void ModuleReads::find_reads(const std::function<const StringConstants&()>& constants,
                             std::vector<model::EnvVar>& out, std::vector<model::Diagnostic>& diagnostics) {
  impl_->find_reads(constants, out, diagnostics);
}

}  // namespace tessan::ecosystems::python::env
