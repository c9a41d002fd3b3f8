#include "ecosystems/python/env/call_reads.h"

#include <array>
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
using NameSet = std::set<std::string, std::less<>>;

/// django-environ's typed readers and the value kind each gives.
struct TypedReader {
  std::string_view method;
  std::string_view kind;
};
constexpr std::array<TypedReader, 17> kEnvironReaders = {{
    {"str", "string"},   {"bool", "boolean"},  {"int", "integer"},    {"float", "float"},   {"list", "list"},
    {"tuple", "list"},   {"dict", "json"},     {"json", "json"},      {"url", "url"},       {"db_url", "url"},
    {"db", "url"},       {"cache_url", "url"}, {"cache", "url"},      {"email_url", "url"}, {"email", "url"},
    {"search_url", "url"}, {"path", "string"},
}};

/// The names through which a module reaches the readers.
struct Bindings {
  NameSet os_modules;        ///< `import os [as x]`
  NameSet environ_names;     ///< `from os import environ [as x]`
  NameSet getenv_names;      ///< `from os import getenv [as x]`
  NameSet environ_modules;   ///< `import environ [as x]` (django-environ)
  NameSet env_classes;       ///< `from environ import Env [as x]`
  NameSet env_objects;       ///< `x = environ.Env(...)`
  NameSet decouple_modules;  ///< `import decouple [as x]`
  NameSet decouple_classes;  ///< `from decouple import AutoConfig [as x]` (or `Config`)
  NameSet config_functions;  ///< `from decouple import config [as x]`, `x = AutoConfig(...)`
};

class Reader {
 public:
  Reader(const pysyntax::Module& module, const std::string& path, const StringConstants& constants,
         std::vector<model::EnvVar>& out, ecosystems::env::RefusedNames& refused)
      : text_(module.text()),
        path_(path),
        constants_(constants),
        out_(out),
        refused_(refused),
        reads_(ecosystems::env::kMaxReadsPerFile),
        index_(module.text()) {
    std::vector<pysyntax::SyntaxError> errors;
    tokens_ = pysyntax::tokenize(text_, errors);
    match_brackets();
  }

  bool budget_reached() const { return reads_.reached(); }

  void run() {
    read_imports();
    read_object_bindings();
    for (size_t i = 0; i < tokens_.size(); ++i) {
      if (tokens_[i].kind == Tok::Name && !after_dot(i)) match_read(i);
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
    if (aliased && top != module) return;  // `import os.path as p` binds os.path
    const std::string name(aliased ? bound : top);
    if (top == "os") b_.os_modules.insert(name);
    if (top == "environ") b_.environ_modules.insert(name);
    if (top == "decouple") b_.decouple_modules.insert(name);
  }

  void bind_from(std::string_view module, std::string_view imported, std::string_view bound) {
    const std::string name(bound);
    if (module == "os" && imported == "environ") b_.environ_names.insert(name);
    if (module == "os" && imported == "getenv") b_.getenv_names.insert(name);
    if (module == "environ" && imported == "Env") b_.env_classes.insert(name);
    if (module == "decouple" && imported == "config") b_.config_functions.insert(name);
    if (module == "decouple" && (imported == "AutoConfig" || imported == "Config")) b_.decouple_classes.insert(name);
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

  /// Whether a callee starting at `i` is `C` or `m.C` for a class `C` of
  /// `classes` or the attribute `attr` of a module in `modules`; `end` past it.
  bool callee_is(size_t i, const NameSet& classes, const NameSet& modules,
                 std::initializer_list<std::string_view> attrs,
                 size_t& end) const {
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

  /// `x = environ.Env(...)`, `x = Env(...)`, `x = AutoConfig(...)`.
  void read_object_bindings() {
    for (size_t i = 0; i + 2 < tokens_.size(); ++i) {
      if (kind(i) != Tok::Name || kind(i + 1) != Tok::Equal || after_dot(i)) continue;
      size_t end = 0;
      const std::string name(text(i));
      if (callee_is(i + 2, b_.env_classes, b_.environ_modules, {"Env"}, end)) b_.env_objects.insert(name);
      if (callee_is(i + 2, b_.decouple_classes, b_.decouple_modules, {"AutoConfig", "Config"}, end)) {
        b_.config_functions.insert(name);
      }
    }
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

  /// The text a name argument spells: string literals, f-strings whose
  /// fields are bare constants, and constants, joined by `+`.
  /// Appends no more than a refused name needs: a long constant read many
  /// times is never copied whole.
  static void append_bounded(std::string& out, std::string_view part) {
    constexpr size_t kKept = ecosystems::env::kMaxNameBytes + 1;
    if (out.size() < kKept) out.append(part.substr(0, kKept - out.size()));
  }

  std::optional<std::string> name_value(const Argument& arg) const {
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
        const auto it = constants_.find(text(i));
        if (it == constants_.end()) return std::nullopt;
        append_bounded(out, it->second);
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
        out += middle;
      } else if (kind(i) == Tok::LBrace && kind(i + 1) == Tok::Name && kind(i + 2) == Tok::RBrace) {
        const auto it = constants_.find(text(i + 1));
        if (it == constants_.end()) return false;
        out += it->second;
        i += 2;
      } else {
        return false;
      }
    }
    return kind(i) == Tok::FStringEnd;
  }

  /// What a default argument is.
  enum class Default { none, literal, computed };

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

  /// How a read treats a missing variable.
  enum class Missing { fails, optional, defaulted };

  void emit(const Argument& name_arg, Missing missing, const Argument* default_arg, std::string_view kind_text,
            std::string_view source, std::string symbol, size_t first, size_t last) {
    auto name = name_value(name_arg);
    if (!name) return;
    const model::Span span = index_.span(tokens_[first].begin, tokens_[last].end);
    if (!refused_.accept(*name, path_, span)) return;
    if (!reads_.spend()) return;
    model::EnvVar v;
    v.names.push_back(std::move(*name));
    v.case_sensitive = true;
    v.value_kind = std::string(kind_text);
    const Default d = default_arg ? default_of(*default_arg) : Default::none;
    v.has_default = missing == Missing::defaulted || d != Default::none;
    v.default_is_computed = d == Default::computed;
    v.required = missing == Missing::fails && d == Default::none;
    v.source = std::string(source);
    v.origin_path = path_;
    v.origin_span = span;
    v.origin_symbol = std::move(symbol);
    v.confidence = "high";
    out_.push_back(std::move(v));
  }

  const Argument* positional(const std::vector<Argument>& args, size_t n) const {
    return n < args.size() && args[n].keyword.empty() ? &args[n] : nullptr;
  }

  /// The length of an `os.environ` receiver at `i`, 0 when there is none.
  size_t environ_receiver(size_t i) const {
    if (b_.environ_names.contains(text(i))) return 1;
    if (b_.os_modules.contains(text(i)) && kind(i + 1) == Tok::Dot && is_name(i + 2, "environ")) return 3;
    return 0;
  }

  void match_read(size_t i) {
    if (const size_t n = environ_receiver(i)) return match_environ(i, i + n);
    const bool getenv = b_.getenv_names.contains(text(i)) && kind(i + 1) == Tok::LPar;
    const bool os_getenv = b_.os_modules.contains(text(i)) && kind(i + 1) == Tok::Dot && is_name(i + 2, "getenv") &&
                           kind(i + 3) == Tok::LPar;
    if (getenv || os_getenv) {
      const size_t open = getenv ? i + 1 : i + 3;
      return os_call(open, Missing::optional, "os.getenv", i);
    }
    if (b_.env_objects.contains(text(i))) return match_environ_object(i);
    const bool config = b_.config_functions.contains(text(i)) && kind(i + 1) == Tok::LPar;
    const bool module_config = b_.decouple_modules.contains(text(i)) && kind(i + 1) == Tok::Dot &&
                               is_name(i + 2, "config") && kind(i + 3) == Tok::LPar;
    if (config || module_config) match_decouple(config ? i + 1 : i + 3, i);
  }

  /// `os.getenv`, `os.environ.get` or `os.environ.setdefault` with its call
  /// at `open`: the name first, the default second.
  void os_call(size_t open, Missing missing, std::string_view symbol, size_t first) {
    if (partner_[open] == kNone) return;
    const std::vector<Argument> args = arguments(open);
    const Argument* name = positional(args, 0);
    if (!name) return;
    emit(*name, missing, positional(args, 1), "string", ecosystems::env::kSourceOsEnviron, std::string(symbol), first,
         partner_[open]);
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

  /// `env("X", ...)` or `env.kind("X", ...)`: a missing variable without a
  /// default fails (django-environ raises ImproperlyConfigured).
  void match_environ_object(size_t i) {
    std::string_view value_kind = "string";
    std::string symbol(text(i));
    size_t open = i + 1;
    if (kind(i + 1) == Tok::Dot && kind(i + 2) == Tok::Name && kind(i + 3) == Tok::LPar) {
      const auto reader = std::find_if(kEnvironReaders.begin(), kEnvironReaders.end(),
                                       [&](const TypedReader& r) { return r.method == text(i + 2); });
      if (reader == kEnvironReaders.end()) return;
      value_kind = reader->kind;
      symbol += "." + std::string(reader->method);
      open = i + 3;
    }
    if (kind(open) != Tok::LPar || partner_[open] == kNone) return;
    const std::vector<Argument> args = arguments(open);
    const Argument* name = positional(args, 0);
    if (!name) return;
    emit(*name, Missing::fails, find_keyword(args, "default"), value_kind, ecosystems::env::kSourceDjangoEnviron,
         std::move(symbol), i,
         partner_[open]);
  }

  /// `config("X", default=..., cast=...)`: a missing variable without a
  /// default fails (python-decouple raises UndefinedValueError).
  void match_decouple(size_t open, size_t first) {
    if (partner_[open] == kNone) return;
    const std::vector<Argument> args = arguments(open);
    const Argument* name = positional(args, 0);
    if (!name) return;
    const Argument* default_arg = find_keyword(args, "default");
    if (!default_arg) default_arg = positional(args, 1);
    emit(*name, Missing::fails, default_arg, cast_kind(find_keyword(args, "cast")), ecosystems::env::kSourceDecouple,
         std::string(text(first)), first, partner_[open]);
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
    }
    if (head == "Csv") return "list";
    return "unknown";
  }

  static constexpr size_t kNone = static_cast<size_t>(-1);
  std::string_view text_;
  const std::string& path_;
  const StringConstants& constants_;
  std::vector<model::EnvVar>& out_;
  ecosystems::env::RefusedNames& refused_;
  ecosystems::env::WorkBudget reads_;
  ecosystems::env::SpanIndex index_;
  std::vector<Token> tokens_;
  std::vector<size_t> partner_;
  Bindings b_;
};

}  // namespace

void find_call_reads(const pysyntax::Module& module, const std::string& path, const StringConstants& constants,
                     std::vector<model::EnvVar>& out, std::vector<model::Diagnostic>& diagnostics) {
  ecosystems::env::RefusedNames refused;
  Reader reader(module, path, constants, out, refused);
  reader.run();
  refused.move_to(diagnostics);
  if (reader.budget_reached()) {
    diagnostics.push_back(ecosystems::env::work_budget_diagnostic(
        path, "variable reads taken until " + std::to_string(ecosystems::env::kMaxReadsPerFile)));
  }
}

}  // namespace tessan::ecosystems::python::env
