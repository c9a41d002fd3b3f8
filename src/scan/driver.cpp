#include "scan/driver.h"

#include <optional>
#include <set>
#include <string_view>

#include "diag/diagnostics.h"
#include "ecosystems/assembly/applications.h"
#include "ecosystems/assembly/node_merge.h"
#include "ecosystems/deploy/deploy_files.h"
#include "ecosystems/env/sources.h"
#include "ecosystems/node/discovery.h"
#include "ecosystems/node/env/node_env.h"
#include "ecosystems/python/analyze_project.h"
#include "ecosystems/plan/plans.h"
#include "ecosystems/python/discover.h"
#include "ecosystems/stacks/discover.h"
#include "ecosystems/workspace/workspace.h"
#include "fileset/walk.h"
#include "lib/text/utf8.h"
#include "scan/application_dir.h"

namespace tessan::scan {

namespace {

using model::Diagnostic;

// The driver files an issue that concerns the scan root as an error, every
// other one as an omitted entry.
void add_issue_diagnostics(const fileset::FileSet& files, std::vector<Diagnostic>& out) {
  for (const fileset::FileIssue& issue : files.issues()) {
    if (issue.message.find("scan root") != std::string::npos) {
      out.push_back(diag::ts800(issue.path, issue.message));
    } else {
      out.push_back(diag::ts801(issue.path, issue.message));
    }
  }
}

bool has_application_at(const std::vector<model::Application>& applications, std::string_view dir) {
  for (const model::Application& application : applications) {
    if (application.application_dir == dir) return true;
  }
  return false;
}

}  // namespace

model::ScanResult scan(const std::string& root, const ScanOptions& options) {
  const ecosystems::workspace::EffectiveRoot effective =
      ecosystems::workspace::discover_upward(root, options.python, options.node);
  // Files every scan reads wherever they are listed, as long as their
  // ecosystem is on: the walk reads them while it holds their directory.
  std::vector<std::string> read_ahead;
  if (options.node) read_ahead.insert(read_ahead.end(), {"package.json", "pnpm-workspace.yaml"});
  if (options.python) read_ahead.emplace_back("pyproject.toml");
  const auto files = fileset::walk_fs(effective.root, options.max_files, options.follow_symlinks,
                                      options.extra_ignore_files, options.max_depth, read_ahead);
  model::ScanResult result =
      scan_fileset(*files, options, text::lossy_utf8(root), effective.upload_root, effective.scan_origin);
  if (files->truncated() || files->incomplete() || !files->issues().empty()) result.completeness = "partial";
  return result;
}

model::ScanResult scan_fileset(const fileset::FileSet& files, const ScanOptions& options, std::string root,
                               std::string upload_root, std::string scan_origin) {
  std::vector<Diagnostic> diagnostics;
  add_issue_diagnostics(files, diagnostics);
  if (files.truncated()) {
    const std::string budget = options.max_files ? std::to_string(*options.max_files) : std::string();
    diagnostics.push_back(diag::of("TS802", {budget}));
  }

  // Both ecosystems ask one index for the runtime pins of their directories.
  std::optional<ecosystems::runtime::PinIndex> pins;
  if (options.node || options.python) pins.emplace(files);
  ecosystems::node::RawNodeDiscovery node;
  if (options.node) {
    node = ecosystems::node::discover(files, *pins);
    for (const auto& error : node.errors) diagnostics.push_back(diag::ts203(error.path, error.message));
  }

  auto [workspace_diagnostics, workspace] =
      ecosystems::workspace::discover_at_root(files, node, options.python, options.node);
  diagnostics.insert(diagnostics.end(), workspace_diagnostics.begin(), workspace_diagnostics.end());

  std::optional<std::string> filter;
  if (options.application_dir) {
    ApplicationDirOutcome outcome = resolve_application_dir(*options.application_dir, scan_origin, files);
    filter = std::move(outcome.filter);
    if (outcome.diagnostic) diagnostics.push_back(std::move(*outcome.diagnostic));
  }

  // Both ecosystems' variable searches ask one index which directories are
  // projects of their own.
  const ecosystems::env::ManifestDirs manifests(files);
  // Deploy files name start targets, so they are read before the Python
  // resolvers run, and tied to project directories rather than to
  // applications, which do not exist yet.
  ecosystems::deploy::Findings deploy = ecosystems::deploy::read_deploy_files(files);
  diagnostics.insert(diagnostics.end(), deploy.diagnostics.begin(), deploy.diagnostics.end());
  std::vector<ecosystems::python::Project> projects;
  if (options.python) {
    projects = ecosystems::python::discover(files, filter, scan_origin, options.entrypoint, *pins, &manifests,
                                            deploy.targets);
  }
  // Variables are searched only in packages that reach an application: one
  // of their own, or the Python application of their directory. Reading every
  // library's sources would cost a monorepo most of its files. Such a
  // package lets an inventory's caller upload the scripts its hints name,
  // so that its variables are seen as on disk.
  std::set<std::string_view> project_dirs;
  for (const auto& project : projects) {
    if (ecosystems::python::makes_application(project)) project_dirs.insert(project.dir);
  }
  for (auto& package : node.packages) {
    if (!ecosystems::assembly::makes_application(package) && !project_dirs.contains(package.dir)) continue;
    if (files.is_virtual()) files.enable_script_discovery();
    auto env = ecosystems::node::env::package_env_vars(files, package.dir, &manifests);
    package.env_vars = std::move(env.reads);
    package.env_diagnostics = std::move(env.diagnostics);
  }

  // The other stacks have no name among the ecosystems a caller selects:
  // a selection narrows the scan to what it names, so they are read only
  // when both named ecosystems are on, as they are by default.
  ecosystems::stacks::StackDiscovery stacks;
  if (options.python && options.node) stacks = ecosystems::stacks::discover(files);

  const ecosystems::assembly::PointedAt pointed{scan_origin, filter};
  std::vector<model::Application> applications =
      ecosystems::assembly::applications(projects, node, pointed, &diagnostics, stacks.projects);
  ecosystems::deploy::apply_to_applications(deploy, applications);

  if (workspace) workspace->virtual_root = !has_application_at(applications, ".");
  std::vector<model::Workspace> workspaces = ecosystems::workspace::all_workspaces(workspace, node, options.node);
  for (model::Workspace& each : workspaces) each.virtual_root = !has_application_at(applications, each.path);

  // The repository's deploy files decide a plan before anything inferred.
  ecosystems::plan::fill_deploy_plans(applications,
                                      ecosystems::plan::PlanInputs{files, projects, node, workspace, deploy.files});

  if (filter) {
    const std::string wanted = filter->empty() ? std::string(".") : *filter;
    if (!has_application_at(applications, wanted)) {
      diagnostics.push_back(diag::of("TS502", {*options.application_dir}));
    }
  }

  for (const auto& project : projects) {
    diagnostics.insert(diagnostics.end(), project.diagnostics.begin(), project.diagnostics.end());
    // The deploy targets of a test fixture describe no application.
    if (ecosystems::assembly::in_test_code(project.dir, pointed)) continue;
    for (const auto& target : project.deploy_targets) {
      diagnostics.insert(diagnostics.end(), target.diagnostics.begin(), target.diagnostics.end());
    }
  }
  for (const auto& application : applications) {
    diagnostics.insert(diagnostics.end(), application.diagnostics.begin(), application.diagnostics.end());
  }
  // Files the analysis read but could not use, named now that it is done.
  for (const fileset::FileIssue& issue : files.unusable_files()) {
    diagnostics.push_back(diag::ts801(issue.path, issue.message));
  }
  diag::sort_and_dedup(diagnostics);

  if (applications.empty()) {
    const bool any_project = !projects.empty() || !node.packages.empty() || stacks.manifests_found;
    diagnostics.push_back(diag::of(any_project ? "TS102" : "TS100", {}));
    diag::sort_and_dedup(diagnostics);
  }

  model::ScanResult result;
  result.root = std::move(root);
  result.upload_root = std::move(upload_root);
  result.scan_origin = std::move(scan_origin);
  result.workspaces = std::move(workspaces);
  result.workspace = std::move(workspace);
  result.applications = std::move(applications);
  result.deploy_files = std::move(deploy.files);
  result.diagnostics = std::move(diagnostics);
  return result;
}

}  // namespace tessan::scan
