/*
 * Turns the start targets that deploy files name into the text, evidence, candidate module files
 * and diagnostics that the framework resolvers use. A resolver calls declared_module_files to find
 * where a target's module may live, interface_mismatch to check that the server can serve its
 * application, and declared_evidence once it accepts a target. After every resolver has run,
 * unresolved_declared turns the recorded misses into TS509 diagnostics, skipping targets that some
 * deploy target took.
 */
#include "ecosystems/python/frameworks/declared_validation.h"

#include <algorithm>

#include "diag/diagnostics.h"
#include "ecosystems/python/frameworks/app_target.h"

namespace tessan::ecosystems::python::frameworks {

namespace {
constexpr std::string_view kDeclaredSource = "deploy-file";
/// WSGI servers (gunicorn, uWSGI, waitress) import this name when none is given.
constexpr std::string_view kDefaultAttribute = "application";
// Filled in order with the target's `module:attribute`, the framework, the application's
// interface, the server, and the interface the server speaks.
constexpr std::string_view kInterfaceDetail = "`{}` is a {} application ({}); {} serves {}";

/// Whether `root` is "." or a path of plain components below the scan root:
/// an import root elsewhere never names a file of the project.
bool is_inside_root(std::string_view root) {
  // Parts are checked one by one: "src/app" passes, while "../lib", "src//app" and "app/" each
  // yield an empty, "." or ".." part and fail.
  if (root == ".") return true;
  if (root.empty() || root.front() == '/') return false;
  for (size_t start = 0;;) {
    const size_t slash = root.find('/', start);
    // With no further slash, `substr(start, npos)` takes the rest of the string as the last part.
    const std::string_view part = root.substr(start, slash == std::string_view::npos ? slash : slash - start);
    if (part.empty() || part == "." || part == "..") return false;
    if (slash == std::string_view::npos) return true;
    start = slash + 1;
  }
}
}  // namespace

std::string declared_attribute(const DeclaredTarget& target) {
  // An empty attribute means the server picks the name, so a target written as `site` reads as
  // `site:application`.
  return target.attribute.empty() ? std::string(kDefaultAttribute) : target.attribute;
}

std::string declared_text(const DeclaredTarget& target) {
  // For example, module "shop.main", attribute "create" and a factory give "shop.main:create()".
  return target.module + ":" + declared_attribute(target) + (target.is_factory ? "()" : "");
}

std::vector<modules::ModuleFile> declared_module_files(const fileset::FileSet& files, std::string_view dir,
                                                      const DeclaredTarget& target) {
  std::vector<modules::ModuleFile> out;
  // A module name that is not a dotted identifier yields no candidates, and no file is allowed.
  if (!modules::is_dotted_identifier(target.module)) return out;
  // The target's own import root is searched first, but only when it lies inside the scan root.
  if (is_inside_root(target.import_root)) out = modules::module_files_in_root(target.import_root, target.module);
  for (auto& file : modules::module_files(dir, target.module)) {
    // Files already found under the import root are not added a second time from the project's
    // roots.
    const bool known = std::any_of(out.begin(), out.end(), [&](const auto& f) { return f.path == file.path; });
    if (!known) out.push_back(std::move(file));
  }
  for (const auto& file : out) files.allow_script(file.path);
  return out;
}

std::optional<std::string> interface_mismatch(const DeclaredTarget& target, std::string_view framework,
                                              std::string_view kind) {
  if (target.kind.empty() || target.kind == kind) return std::nullopt;
  // Unlike declared_text, this form carries no `()` for a factory.
  const std::string text = target.module + ":" + declared_attribute(target);
  return diag::fill(kInterfaceDetail, {text, framework, kind, target.server, target.kind});
}

model::Evidence declared_evidence(const DeclaredTarget& target) {
  return config_evidence(target.source_path, kDeclaredSource, declared_text(target));
}

std::vector<model::Diagnostic> unresolved_declared(std::span<const DeclaredTarget> declared,
                                                   const std::vector<DeclaredMiss>& misses,
                                                   const std::vector<std::string>& taken) {
  std::vector<model::Diagnostic> out;
  for (size_t i = 0; i < declared.size(); ++i) {
    // Detection merges misses in detector order, so this finds the first reason any resolver gave
    // for this index.
    const auto miss = std::find_if(misses.begin(), misses.end(), [&](const DeclaredMiss& m) { return m.index == i; });
    // A target that no resolver recorded a miss for produces no diagnostic.
    if (miss == misses.end()) continue;
    const DeclaredTarget& target = declared[i];
    const std::string text = target.module + ":" + declared_attribute(target);
    // A deploy target that took the same `module:attribute` text means some framework served it,
    // so the other resolvers' misses are not reported.
    if (std::find(taken.begin(), taken.end(), text) != taken.end()) continue;
    // The diagnostic is tied to the deploy file and shows the full text, including `()` for a
    // factory.
    out.push_back(diag::of("TS509", {declared_text(target), target.source_path, miss->reason}, target.source_path));
  }
  return out;
}

}  // namespace tessan::ecosystems::python::frameworks
