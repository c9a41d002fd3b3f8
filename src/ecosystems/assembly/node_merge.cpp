// Merging Node packages into the applications list: a package joins the
// application of its directory (a Python one, or one made by an earlier
// package), or makes a new one when it shows a framework, a standalone
// Vite setup or a fallback (a UI library or index.html it builds).
#include "ecosystems/assembly/node_merge.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>

#include "diag/diagnostics.h"
#include "ecosystems/assembly/applications.h"
#include "ecosystems/assembly/node_conversion.h"
#include "ecosystems/assembly/test_code.h"
#include "ecosystems/node/scripts.h"

namespace tessan::ecosystems::assembly {
namespace {

using model::Application;
using model::Technology;
using node::RawNodePackage;
using node::RawTechnologySignal;

/// The first application of each directory, by index, kept up to date as
/// packages add applications.
using ApplicationIndex = std::map<std::string, size_t, std::less<>>;

/// Whether the signal makes its package an application of its own.
bool leads(const RawTechnologySignal& signal) {
  return (signal.kind == "framework" || signal.kind == "server-framework") && !signal.outranked;
}

/// Whether the package makes an application without a framework.
bool stands_alone(const RawNodePackage& package) { return package.vite.standalone || !package.fallback.empty(); }

/// The application a Node package only builds assets for: the nearest
/// application of another ecosystem (`hosts`, indexed by directory: the
/// applications there were before any Node package) whose directory holds
/// the package's, when the package leads no framework, serves no page of its
/// own (no index.html) and has a `build` script, and is neither a library nor
/// a workspace root. A theme's Vite or webpack pipeline inside a Flask
/// package is such a one; a single-page app beside a backend is not.
std::optional<size_t> asset_pipeline_host(const ApplicationIndex& hosts, const RawNodePackage& package,
                                          bool has_framework) {
  if (has_framework || package.library || package.declares_workspaces || package.index_html ||
      !package.scripts.contains("build") || package.dir == ".") {
    return std::nullopt;
  }
  // Each ancestor is looked up once, so the cost grows with the depth of
  // the package, not with the number of applications.
  std::string_view dir = package.dir;
  while (true) {
    const size_t slash = dir.rfind('/');
    dir = slash == std::string_view::npos ? std::string_view(".") : dir.substr(0, slash);
    if (auto found = hosts.find(dir); found != hosts.end()) {
      // An end-to-end test package below an application is not its pipeline.
      if (!may_join_from_below(package.dir, dir)) return std::nullopt;
      return found->second;
    }
    if (dir == ".") return std::nullopt;
  }
}

/// The application of the package's directory, made when the package shows
/// a framework, a standalone Vite app or a fallback; null when the package
/// is ignored.
Application* application_for(std::vector<Application>& applications, ApplicationIndex& index,
                             const RawNodePackage& package, bool has_framework) {
  if (auto found = index.find(package.dir); found != index.end()) return &applications[found->second];
  if (!has_framework && !stands_alone(package)) return nullptr;
  Application app;
  app.application_dir = package.dir;
  app.name = package.name;
  index.emplace(package.dir, applications.size());
  applications.push_back(std::move(app));
  return &applications.back();
}

model::NodeInfo node_info(const RawNodePackage& package) {
  model::NodeInfo info;
  info.requires_node = package.requires_node;
  for (const auto& pin : package.version_pins) info.version_pins.push_back(model::VersionPin{pin.source, pin.value});
  return info;
}

void add_signal_technologies(Application& app, const RawNodePackage& package, bool has_framework,
                             bool held_primary) {
  const auto add = [&](const RawTechnologySignal& signal) {
    if (signal.name == "inertia") return;
    Technology t;
    t.name = signal.name == "solid-js" ? "solid" : signal.name;
    t.kind = signal.kind == "ui" ? "ui-framework" : signal.kind;
    bool standalone_vite = signal.name == "vite" && package.vite.standalone && !has_framework && !held_primary;
    // The fallback is empty whenever the package has a framework.
    bool fallback = !held_primary && std::find(package.fallback.begin(), package.fallback.end(), signal.name) !=
                                         package.fallback.end();
    t.role = leads(signal) || standalone_vite || fallback ? "primary" : "supporting";
    t.confidence = fallback || (signal.tentative && leads(signal)) ? "low" : "high";
    t.evidence = node_signal_evidence(signal.evidence, package.manifest_path);
    merge_technology(app.technologies, std::move(t));
  };
  for (const RawTechnologySignal& signal : node::language_signals(package.languages)) add(signal);
  for (const RawTechnologySignal& signal : package.signals) add(signal);
}

/// Inertia on the Node side together with the `cross-inertia` Python
/// package in the same application makes one integration technology.
void add_cross_inertia(Application& app, const RawNodePackage& package) {
  if (!package.inertia.present) return;
  auto is_cross_inertia = [](const model::DeclaredDep& dep) { return dep.name == "cross-inertia"; };
  bool declared = std::any_of(app.dependencies.begin(), app.dependencies.end(), [&](const model::DependencySet& s) {
    return s.ecosystem == "python" && std::any_of(s.declared.begin(), s.declared.end(), is_cross_inertia);
  });
  if (!declared) return;
  Technology t;
  t.name = "cross-inertia";
  t.kind = "integration";
  t.role = "supporting";
  t.confidence = "high";
  for (const RawTechnologySignal& signal : package.signals) {
    if (signal.name != "inertia") continue;
    t.evidence = node_signal_evidence(signal.evidence, package.manifest_path);
    break;
  }
  for (const model::DependencySet& set : app.dependencies) {
    if (set.ecosystem != "python") continue;
    for (const model::DeclaredDep& dep : set.declared) {
      if (!is_cross_inertia(dep)) continue;
      t.evidence.push_back(model::Evidence{"dependency-declared", dep.source.path, dep.source.span,
                                           dep.raw + " in `" + dep.group + "`"});
    }
  }
  merge_technology(app.technologies, std::move(t));
}

void add_script(Application& app, const RawNodePackage& package, const std::string& name) {
  auto found = package.scripts.find(name);
  if (found == package.scripts.end()) return;
  model::BuildScript script;
  script.name = name;
  script.command = found->second;
  if (package.package_manager) {
    script.package_manager = package.package_manager->name;
    script.package_manager_version = package.package_manager->version;
  }
  script.argv = build_script_argv(script.command);
  script.source.path = package.manifest_path;
  app.build_scripts.push_back(std::move(script));
}

void sort_application(Application& app) {
  std::stable_sort(app.technologies.begin(), app.technologies.end(), [](const Technology& a, const Technology& b) {
    if (a.role != b.role) return a.role < b.role;
    if (a.kind != b.kind) return a.kind < b.kind;
    return a.name < b.name;
  });
  std::stable_sort(app.dependencies.begin(), app.dependencies.end(),
                   [](const model::DependencySet& a, const model::DependencySet& b) {
                     if (a.ecosystem != b.ecosystem) return a.ecosystem < b.ecosystem;
                     return a.package_manager < b.package_manager;  // absent sorts first
                   });
  std::stable_sort(app.build_scripts.begin(), app.build_scripts.end(),
                   [](const model::BuildScript& a, const model::BuildScript& b) { return a.name < b.name; });
}

/// The application's evidence is that of its technologies, whatever it was.
void rebuild_evidence(Application& app) {
  app.evidence.clear();
  for (const Technology& t : app.technologies) app.evidence.insert(app.evidence.end(), t.evidence.begin(), t.evidence.end());
  sort_and_dedup_evidence(app.evidence);
}

void merge_package(Application& app, const RawNodePackage& package, bool has_framework) {
  bool held_primary = has_primary(app);
  // An asset pipeline below the application does not speak for its Node
  // setup when the application's own package does.
  if (!app.node || package.dir == app.application_dir) app.node = node_info(package);
  if (package.name && (!app.name || (!held_primary && (has_framework || stands_alone(package))))) {
    app.name = package.name;
  }
  add_signal_technologies(app, package, has_framework, held_primary);
  add_cross_inertia(app, package);
  app.dependencies.push_back(node_dependency_set(package));
  add_script(app, package, "build");
  // A server is started, not only built: its `start` script says how.
  bool server = std::any_of(package.signals.begin(), package.signals.end(), [](const RawTechnologySignal& s) {
    return s.kind == "server-framework" && leads(s);
  });
  if (server) add_script(app, package, "start");
  app.env_vars.insert(app.env_vars.end(), package.env_vars.begin(), package.env_vars.end());
  app.diagnostics.insert(app.diagnostics.end(), package.env_diagnostics.begin(), package.env_diagnostics.end());
  if (package.package_manager_candidates.size() >= 2) {
    app.diagnostics.push_back(diag::ts308(package.dir, package.package_manager_candidates));
  }
  sort_application(app);
  rebuild_evidence(app);
  note_primaries(app);
  diag::sort_and_dedup(app.diagnostics);
}

/// A notice for a package that could be deployable and is left out: it
/// builds or starts, and is neither a library, a command-line tool nor a
/// workspace root (whose scripts run its members').
void notice_left_out(const RawNodePackage& package, const std::set<std::string_view>& workspace_roots,
                     std::vector<model::Diagnostic>& notes) {
  if (package.library || package.declares_workspaces || workspace_roots.contains(package.dir)) return;
  if (!package.not_deployed.empty()) return;
  const char* script = package.scripts.contains("build") ? "build" : "start";
  if (!package.scripts.contains(script) || node::delegates_to_members(package.scripts, script)) return;
  notes.push_back(diag::ts105(package.dir, package.name.value_or(package.manifest_path), script));
}

/// Whether the package shows what would make an application, whatever it is.
bool looks_deployable(const RawNodePackage& package) {
  return std::any_of(package.signals.begin(), package.signals.end(), leads) || stands_alone(package);
}

/// The notice for a package that looks deployable and is not: the shell of
/// a native application, or a scaffolding template. E-mail templates need
/// no word: nobody mistakes them for a site.
void notice_not_deployed(const RawNodePackage& package, std::vector<model::Diagnostic>& notes) {
  if (!looks_deployable(package)) return;
  const std::string& label = package.name ? *package.name : package.manifest_path;
  if (package.not_deployed == "desktop" || package.not_deployed == "mobile") {
    notes.push_back(diag::of("TS106", {label, package.not_deployed}, package.dir));
  } else if (package.not_deployed == "template") {
    notes.push_back(diag::of("TS107", {label}, package.dir));
  }
}

}  // namespace

bool leads_with_framework(const RawNodePackage& package) {
  return std::any_of(package.signals.begin(), package.signals.end(), leads);
}

bool makes_application(const RawNodePackage& package) {
  return package.not_deployed.empty() && looks_deployable(package);
}

bool may_join_from_below(std::string_view package_dir, std::string_view application_dir) {
  if (application_dir == ".") application_dir = {};
  if (!application_dir.empty()) {
    if (!package_dir.starts_with(application_dir) || package_dir.size() <= application_dir.size() ||
        package_dir[application_dir.size()] != '/') {
      return false;
    }
    package_dir.remove_prefix(application_dir.size() + 1);
  }
  // The package.json of an end-to-end suite drives the application; it is
  // not part of what is deployed.
  return !in_test_code(package_dir, std::string_view());
}

void merge_node_applications(std::vector<Application>& applications, const node::RawNodeDiscovery& node_discovery,
                             std::vector<model::Diagnostic>* notes) {
  ApplicationIndex index;
  for (size_t i = 0; i < applications.size(); ++i) index.emplace(applications[i].application_dir, i);
  std::set<std::string_view> workspace_roots;
  for (const node::RawNodeWorkspace& workspace : node_discovery.workspaces) workspace_roots.insert(workspace.dir);
  const ApplicationIndex hosts = index;
  for (const RawNodePackage& package : node_discovery.packages) {
    if (!package.not_deployed.empty()) {
      if (notes) notice_not_deployed(package, *notes);
      continue;
    }
    bool has_framework = std::any_of(package.signals.begin(), package.signals.end(), leads);
    Application* app = nullptr;
    if (!index.contains(package.dir)) {
      if (const auto host = asset_pipeline_host(hosts, package, has_framework)) app = &applications[*host];
    }
    if (!app) app = application_for(applications, index, package, has_framework);
    if (app) {
      merge_package(*app, package, has_framework);
    } else if (notes) {
      notice_left_out(package, workspace_roots, *notes);
    }
  }
}

}  // namespace tessan::ecosystems::assembly
