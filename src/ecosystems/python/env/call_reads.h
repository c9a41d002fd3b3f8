// Variables a Python module reads through calls and subscripts:
// `os.environ[...]`, `os.environ.get(...)`, `os.environ.setdefault(...)`,
// `os.getenv(...)`, django-environ's `env(...)`/`env.str(...)`/...,
// python-decouple's `config(...)`, starlette's `Config`, environs' `Env`,
// `dj_database_url.config()`, and module-level functions that hand one of
// their parameters to such a read. Matched on the token stream, so a read
// counts wherever it stands (inside any expression, function or class).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "ecosystems/python/env/literals.h"
#include "ecosystems/python/env/module_imports.h"
#include "model/records.h"

namespace tessan::ecosystems::python::env {

/// What a default argument is.
enum class Default : uint8_t { none, literal, computed };
/// How a read treats a missing variable.
enum class Missing : uint8_t { fails, optional, defaulted };

/// A module-level function whose parameter reaches a read unchanged, such
/// as `def envbool(name, default): return os.getenv(name, default) == "1"`.
struct Wrapper {
  size_t name_param = 0;
  std::string name_keyword;
  /// The parameter that reaches the read's default, when one does.
  std::optional<size_t> default_param;
  std::string default_keyword;
  Default parameter_default = Default::none;  ///< the def's own default for it
  Default read_default = Default::none;       ///< the read's default otherwise
  Missing missing = Missing::optional;
  std::string value_kind;
  std::string source;
};

using NameSet = std::set<std::string, std::less<>>;

/// The names through which a module reaches the readers; what a module
/// shares with the modules that import from it.
struct Bindings {
  NameSet os_modules;          ///< `import os [as x]`
  NameSet environ_names;       ///< `from os import environ [as x]`
  NameSet getenv_names;        ///< `from os import getenv [as x]`
  NameSet environ_modules;     ///< `import environ [as x]` (django-environ)
  NameSet env_classes;         ///< `from environ import Env [as x]`
  NameSet env_objects;         ///< `x = environ.Env(...)`
  NameSet environs_modules;    ///< `import environs [as x]`
  NameSet environs_classes;    ///< `from environs import Env [as x]`
  NameSet environs_objects;    ///< `x = environs.Env(...)`
  NameSet decouple_modules;    ///< `import decouple [as x]`
  NameSet decouple_classes;    ///< `from decouple import AutoConfig [as x]` (or `Config`)
  NameSet config_functions;    ///< `from decouple import config [as x]`, `x = AutoConfig(...)`
  NameSet starlette_classes;   ///< `from starlette.config import Config [as x]`
  NameSet starlette_modules;   ///< `import starlette.config as x`
  NameSet starlette_configs;   ///< `x = Config(...)`
  NameSet database_url_modules;    ///< `import dj_database_url [as x]`
  NameSet database_url_functions;  ///< `from dj_database_url import config [as x]`
  std::map<std::string, Wrapper, std::less<>> wrappers;

  /// Takes the names `import` brings from a module with these bindings:
  /// every public name for a star import, else the listed ones.
  /// Whether anything was added.
  bool absorb(const Bindings& from, const FromImport& import);
};

/// One module's reads, found in stages so that names imported from other
/// modules of the application can be added between them.
class ModuleReads {
 public:
  /// `text` must outlive this. Reads are matched on its tokens: no tree
  /// is needed.
  ModuleReads(std::string_view text, std::string path);
  ~ModuleReads();
  ModuleReads(ModuleReads&&) noexcept;

  const std::string& path() const;
  Bindings& bindings();
  /// Binds reader objects (`env = environ.Env()`) through the names bound so far.
  void bind_objects();
  /// Finds the module-level functions that wrap a read.
  void find_wrappers();
  /// Appends one record per read, including calls of wrappers with a literal
  /// name. Reads whose name is not a literal (or a concatenation of literals
  /// and module-level string constants) are skipped; names no environment
  /// accepts are refused, and reads beyond the per-file work budget are not
  /// taken, each with an info diagnostic appended to `diagnostics`.
  /// The constants are asked for only when a name argument spells
  /// something other than string literals (their search needs the module's
  /// syntax tree, which most modules never need otherwise).
  void find_reads(const std::function<const StringConstants&()>& constants, std::vector<model::EnvVar>& out,
                  std::vector<model::Diagnostic>& diagnostics);

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tessan::ecosystems::python::env
