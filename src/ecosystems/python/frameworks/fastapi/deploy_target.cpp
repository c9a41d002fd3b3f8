#include "ecosystems/python/frameworks/fastapi/deploy_target.h"

#include <algorithm>

#include "diag/diagnostics.h"
#include "ecosystems/python/manifest.h"
#include "fileset/source_text.h"

namespace tessan::ecosystems::python::frameworks::fastapi {

namespace {

constexpr std::string_view kFramework = "fastapi";

/// `[tool.fastapi]` `entrypoint`, when the pyproject parsed and has one.
const std::optional<std::string>* tool_entrypoint(const Context& context) {
  const auto* pyproject = context.pyproject;
  if (!pyproject || !pyproject->tool || !pyproject->tool->fastapi || !pyproject->tool->fastapi->entrypoint) {
    return nullptr;
  }
  return &pyproject->tool->fastapi->entrypoint;
}

std::string_view source_name(Origin origin) {
  switch (origin) {
    case Origin::hint: return "hint";
    case Origin::tool_fastapi: return "tool-fastapi";
    case Origin::deploy_file: return "deploy-file";
    case Origin::convention:
    case Origin::search: break;
  }
  return "inferred";
}

std::string entrypoint_text(const Resolution& resolution) { return resolution.module + ":" + resolution.attribute; }

template <class T>
void append(std::vector<T>& into, std::vector<T>& from) {
  into.insert(into.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
}

/// The first deploy-file target that names a FastAPI application of the
/// project; the others are recorded as misses when the project declares
/// FastAPI (otherwise they are another framework's to judge).
std::optional<Resolution> from_deploy_files(const Context& context, bool declared, DetectorResult& result) {
  for (size_t i = 0; i < context.declared.size(); ++i) {
    auto outcome = validate_declared(context.file_set, context.dir, context.declared[i]);
    if (auto* resolution = std::get_if<Resolution>(&outcome)) return std::move(*resolution);
    const std::string& reason = std::get<std::string>(outcome);
    if (declared && !reason.empty()) result.declared_misses.push_back(DeclaredMiss{i, reason});
  }
  return std::nullopt;
}

/// The frameworks whose application the module of the app builds to serve
/// inside it: Django's, through `get_wsgi_application()` or
/// `get_asgi_application()` (wrapped in a middleware and mounted).
std::vector<std::string> mounted_frameworks(const fileset::FileSet& files, const std::string& path) {
  const auto text = fileset::read_python_source(files, path);
  if (!text) return {};
  const ModuleAnalysis analysis = analyze_module(*text);
  if (analysis.called.contains("get_wsgi_application") || analysis.called.contains("get_asgi_application")) {
    return {"django"};
  }
  return {};
}

/// The TS103 of a project that declares FastAPI and binds no app; a warning
/// when something else shows how it starts.
model::Diagnostic missing_app(const Context& context, bool router_seen, const std::vector<std::string>& needs_arguments) {
  if (!context.declared.empty()) {
    return diag::of("TS113", {kFramework, diag::fill("a deploy file names `{}`", {declared_text(context.declared.front())})},
                    context.app_dir);
  }
  if (!needs_arguments.empty()) {
    return diag::of("TS113", {kFramework, diag::fill("factory `{}` needs arguments", {needs_arguments.front()})},
                    context.app_dir);
  }
  if (router_seen) return diag::of("TS113", {kFramework, "only APIRouter objects were found"}, context.app_dir);
  return diag::of("TS103", {kFramework}, context.app_dir);
}

}  // namespace

void allow_entrypoint_scripts(const fileset::FileSet& files, std::string_view dir, std::string_view entrypoint) {
  const size_t colon = entrypoint.find(':');
  if (colon == std::string_view::npos) return;
  for (ModuleFile& file : module_files(dir, entrypoint.substr(0, colon))) files.allow_script(std::move(file.path));
}

std::string_view app_confidence(bool declared, bool on_path, const Resolution& resolution) {
  if (!declared) return "low";
  const int penalties = int(resolution.is_factory) + int(resolution.origin == Origin::search) + int(!on_path) +
                        int(resolution.rank == Rank::conditional_binding);
  return penalties == 0 ? "high" : penalties == 1 ? "medium" : "low";
}

void add_deploy_target(const Context& context, bool declared, bool on_path, DetectorResult& result) {
  const fileset::FileSet& files = context.file_set;
  const auto* configured = tool_entrypoint(context);
  // An inventory's caller uploads the scripts the search needs only once
  // discovery is on, so it goes on before anything is read.
  if (declared && files.is_virtual()) files.enable_script_discovery();
  // Without a FastAPI dependency the project is searched all the same, on
  // disk as in an inventory: the search allows each file it reads, so a
  // caller uploads the same candidates a disk search opens.

  std::optional<Resolution> found;
  // Without a FastAPI dependency, why a name did not validate as a FastAPI
  // app matters only when the project turns out to have one; otherwise the
  // name is for another framework's detector to judge.
  std::vector<model::Diagnostic> undeclared_failures;
  auto validate = [&](const std::string& entrypoint, std::string_view source) {
    allow_entrypoint_scripts(files, context.dir, entrypoint);
    auto outcome = validate_entrypoint(files, context.dir, entrypoint, source);
    if (auto* resolution = std::get_if<Resolution>(&outcome)) {
      // Without a FastAPI dependency, a name that is no FastAPI app or
      // factory belongs to another framework (or none): it adds no FastAPI.
      const bool looks_like_app = std::none_of(resolution->diagnostics.begin(), resolution->diagnostics.end(),
                                               [](const model::Diagnostic& d) { return d.code == "TS505"; });
      if (declared || looks_like_app) found = std::move(*resolution);
    } else {
      append(declared ? result.diagnostics : undeclared_failures, std::get<std::vector<model::Diagnostic>>(outcome));
    }
  };
  if (context.entrypoint) validate(*context.entrypoint, "hint");
  if (!found && configured) validate(**configured, "tool-fastapi");

  bool router_seen = false;
  bool search_saw_fastapi = false;
  std::vector<std::string> needs_arguments;
  if (!found) {
    found = from_deploy_files(context, declared, result);
    // A validated deploy-file target outranks the search, whose pick is
    // shown as the alternative.
    if (found) {
      SearchOutcome search = resolve_project(files, context.dir, declared);
      if (search.resolution) {
        std::vector<RankedTarget> ranked{
            RankedTarget{found->rank, found->path, entrypoint_text(*found)},
            RankedTarget{search.resolution->rank, search.resolution->path, entrypoint_text(*search.resolution)}};
        choose_best(ranked, found->evidence);
      }
    }
  }
  if (!found) {
    SearchOutcome search = resolve_project(files, context.dir, declared);
    search_saw_fastapi = search.fastapi_seen;
    // A disk search of a project that neither declares FastAPI nor has a
    // module importing it learnt nothing about FastAPI: its conventional-file
    // evidence and syntax errors would only misdescribe another framework's
    // project.
    if (declared || search.resolution || search.fastapi_seen) {
      append(result.diagnostics, search.diagnostics);
      append(result.evidence, search.evidence);
    }
    found = std::move(search.resolution);
    router_seen = search.router_seen;
    needs_arguments = std::move(search.needs_arguments);
  }
  if (found || search_saw_fastapi) append(result.diagnostics, undeclared_failures);

  if (!found) {
    if (declared) {
      DeployTarget target;
      target.framework = std::string(kFramework);
      target.confidence = on_path ? "medium" : "low";
      target.diagnostics.push_back(missing_app(context, router_seen, needs_arguments));
      result.deploy_targets.push_back(std::move(target));
    }
    if (router_seen) result.diagnostics.push_back(diag::of("TS104", {}, context.app_dir));
    return;
  }

  DeployTarget target;
  target.framework = std::string(kFramework);
  target.confidence = std::string(app_confidence(declared, on_path, *found));
  model::Entrypoint entrypoint;
  entrypoint.kind = "asgi";
  entrypoint.module = found->module;
  entrypoint.attribute = found->attribute;
  entrypoint.is_factory = found->is_factory;
  entrypoint.import_root = found->import_root;
  entrypoint.source = std::string(source_name(found->origin));
  entrypoint.as_string = entrypoint_text(*found);
  target.entrypoint = std::move(entrypoint);
  target.evidence = std::move(found->evidence);
  target.diagnostics = std::move(found->diagnostics);
  if (found->rank == Rank::conditional_binding) {
    target.diagnostics.push_back(diag::of("TS114", {entrypoint_text(*found)}, found->path));
  }
  target.mounts = mounted_frameworks(files, found->path);
  result.deploy_targets.push_back(std::move(target));
}

}  // namespace tessan::ecosystems::python::frameworks::fastapi
