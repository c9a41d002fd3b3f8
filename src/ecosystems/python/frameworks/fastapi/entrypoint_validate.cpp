// Checking an explicitly named entrypoint `module:attribute`.

#include <algorithm>

#include "diag/diagnostics.h"
#include "ecosystems/python/frameworks/fastapi/entrypoint.h"
#include "fileset/paths.h"
#include "fileset/source_text.h"

namespace tessan::ecosystems::python::frameworks::fastapi {

namespace {

// Filled with the source and the entrypoint; for source "hint" and "pkg.main:app" it reads
// "validated hint entrypoint `pkg.main:app`".
constexpr std::string_view kConfigDetail = "validated {} entrypoint `{}`";

/// The module's file, the first of its candidates that is listed.
std::optional<ModuleFile> locate(const fileset::FileSet& files, std::string_view dir, std::string_view module) {
  // Candidates come in module_files order, and the first listed one wins even if it later fails to
  // read; the caller then reports the entrypoint as not found.
  for (ModuleFile& candidate : module_files(dir, module)) {
    if (files.contains(candidate.path)) return std::move(candidate);
  }
  return std::nullopt;
}

bool contains(const std::vector<std::string>& names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

std::variant<Resolution, std::vector<model::Diagnostic>> validate_entrypoint(const fileset::FileSet& files,
                                                                             std::string_view dir,
                                                                             std::string_view entrypoint,
                                                                             std::string_view source) {
  // One TS503 diagnostic serves every early failure: no colon, a malformed module or attribute, no
  // listed module file, or unreadable text.
  const std::vector<model::Diagnostic> not_found{diag::of("TS503", {entrypoint})};
  // The entrypoint is split at its first colon, so "a.b:app" gives module "a.b" and attribute
  // "app".
  const size_t colon = entrypoint.find(':');
  if (colon == std::string_view::npos) return not_found;
  const std::string_view module = entrypoint.substr(0, colon);
  const std::string_view attribute = entrypoint.substr(colon + 1);
  if (!is_dotted_identifier(module) || !is_python_identifier(attribute)) return not_found;

  const auto file = locate(files, dir, module);
  if (!file) return not_found;
  const auto text = fileset::read_python_source(files, file->path);
  if (!text) return not_found;

  // Syntax errors become TS200 diagnostics but do not stop validation; they are returned with
  // either outcome.
  const ModuleAnalysis analysis = analyze_module(*text);
  std::vector<model::Diagnostic> diagnostics;
  for (const auto& error : analysis.syntax_errors) {
    diagnostics.push_back(diag::ts200(file->path, error.message, error.span));
  }
  // An attribute the module never binds fails with TS504, together with any syntax errors found so
  // far.
  if (!analysis.bound_names.contains(attribute)) {
    diagnostics.push_back(diag::of("TS504", {entrypoint}));
    return diagnostics;
  }
  const bool is_app = contains(analysis.apps, attribute);
  const bool is_factory = contains(analysis.factories, attribute);
  // A name bound to something that does not look like an app (or bound only
  // conditionally) is still accepted: the caller named it.
  if (!is_app && !is_factory) diagnostics.push_back(diag::ts505(file->path, attribute));

  Resolution resolution;
  resolution.path = file->path;
  resolution.module = std::string(module);
  resolution.attribute = std::string(attribute);
  resolution.import_root = file->import_root;
  resolution.evidence.push_back(
      model::Evidence{"config-entrypoint", file->path, std::nullopt, diag::fill(kConfigDetail, {source, entrypoint})});
  resolution.diagnostics = std::move(diagnostics);
  // A name that appears both as an app and as a factory is treated as an instance, not as a
  // factory to call.
  resolution.is_factory = is_factory && !is_app;
  // Any source other than "hint" is recorded as coming from the tool's FastAPI configuration.
  resolution.origin = source == "hint" ? Origin::hint : Origin::tool_fastapi;
  return resolution;
}

std::variant<Resolution, std::string> validate_declared(const fileset::FileSet& files, std::string_view dir,
                                                       const DeclaredTarget& target) {
  // On failure a reason string is returned instead of a Resolution; an empty string means the
  // module is listed but not readable yet, so there is no reason to give.
  const auto candidates = declared_module_files(files, dir, target);
  const ModuleFile* file = modules::first_listed(files, candidates);
  if (!file) return diag::fill("module `{}` not found", {target.module});
  const auto text = fileset::read_python_source(files, file->path);
  if (!text) return std::string();  // not uploaded yet: nothing to say
  const ModuleAnalysis analysis = analyze_module(*text);
  const std::string attribute = declared_attribute(target);
  // Unlike validate_entrypoint, an app bound only in some branches counts here as an app.
  const bool is_app = contains(analysis.apps, attribute) || contains(analysis.conditional_apps, attribute);
  const bool is_factory = contains(analysis.factories, attribute);
  if (!is_app && !is_factory) return diag::fill("`{}` binds no FastAPI application `{}`", {file->path, attribute});
  // The checks run in this order and the first that fails gives the reason, so an attribute
  // problem is reported before any interface mismatch.
  if (target.is_factory && !is_factory) return diag::fill("`{}` in `{}` is not a factory", {attribute, file->path});
  if (auto mismatch = interface_mismatch(target, "FastAPI", "asgi")) return std::move(*mismatch);
  // A plain target that names only a factory is rejected, because the server would serve the
  // factory function itself.
  if (!target.is_factory && !is_app) {
    return diag::fill("`{}` in `{}` is a factory the server does not call", {attribute, file->path});
  }
  // A factory target is rejected when the factory cannot be called without arguments.
  if (target.is_factory && analysis.needs_arguments.contains(attribute)) {
    return diag::fill("factory `{}` needs arguments a server does not pass", {attribute});
  }
  Resolution resolution;
  resolution.path = file->path;
  resolution.module = target.module;
  resolution.attribute = attribute;
  resolution.import_root = file->import_root;
  resolution.evidence.push_back(declared_evidence(target));
  resolution.is_factory = target.is_factory;
  // Deploy-file targets carry their own origin and rank, which ranking compares against searched
  // candidates.
  resolution.origin = Origin::deploy_file;
  resolution.rank = Rank::deploy_file;
  return resolution;
}

}  // namespace tessan::ecosystems::python::frameworks::fastapi
