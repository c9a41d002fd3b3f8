// Settings classes of pydantic-settings (and pydantic v1's BaseSettings):
// each annotated field of a class deriving from BaseSettings, directly or
// through other classes of the application, is a variable.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "ecosystems/python/env/literals.h"
#include "model/records.h"

namespace tessan::ecosystems::python::env {

/// A field as its class declares it.
struct SettingsField {
  std::string name;
  std::vector<std::string> aliases;  ///< `alias`, `validation_alias`, v1 `env`: used as they are
  std::string value_kind;
  std::string class_name;            ///< the declaring class
  std::string path;                  ///< the declaring module
  model::Span span;
  bool has_default = false;
  bool default_is_computed = false;
};

/// A base class as written: `BaseSettings` itself, or a name to look up.
struct BaseRef {
  bool is_base_settings = false;
  std::string name;  ///< the class name (last component) otherwise
};

/// One class of one module, reduced to what settings need; the module's
/// tree can be dropped once this is taken.
struct ClassSummary {
  std::string path;
  std::string name;
  std::vector<BaseRef> bases;
  std::optional<std::string> env_prefix;
  std::optional<bool> case_sensitive;
  std::vector<SettingsField> fields;
};

/// The module-level classes of one module.
std::vector<ClassSummary> summarize_classes(const pysyntax::Module& module, const std::string& path);

/// The variables of every settings class among `classes` (all modules of
/// one application, in path order). A base name resolves to a class of the
/// same module first, else to the first class of that name in path order;
/// an inheritance cycle or a chain deeper than a fixed bound makes no
/// settings class. A field emits one record however many subclasses
/// inherit it unchanged; names no environment accepts are refused with an
/// info diagnostic, and the work budgets of work_budget.h bound the rest
/// (their diagnostics name the application directory `dir`).
void settings_vars(const std::vector<ClassSummary>& classes, std::string_view dir, std::vector<model::EnvVar>& out,
                   std::vector<model::Diagnostic>& diagnostics);

/// The value kind an annotation's text gives: "string", "integer",
/// "float", "boolean", "secret", "url", "list", "json" or "unknown";
/// `Optional[X]`, `X | None`, `Union[X, None]` and `Annotated[X, ...]` give
/// the kind of `X`.
std::string annotation_kind(std::string_view annotation);

}  // namespace tessan::ecosystems::python::env
