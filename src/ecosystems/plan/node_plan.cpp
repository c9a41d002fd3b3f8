/*
 * Builds the Node ecosystem plan for one package as two layers. The scripts layer holds the
 * package's own build, start and dev scripts; the defaults layer holds the manager's install plus
 * the framework's start, output directory, serving mode and port. node_site and framework_defaults
 * are computed once and feed both layers, and the evidence records why a start script was dropped
 * and which defaults were kept.
 */
#include "ecosystems/plan/node_plan.h"

#include "diag/diagnostics.h"
#include "ecosystems/plan/commands.h"
#include "ecosystems/plan/node_frameworks.h"
#include "ecosystems/plan/node_manager.h"

namespace tessan::ecosystems::plan {

namespace {

using model::Command;
using model::DeployPlan;

// Pairs each script name with the DeployPlan member it fills, so one loop writes all three through
// out.scripts.plan.*part.
constexpr std::pair<std::string_view, std::optional<Command> DeployPlan::*> kScripts[] = {
    {"build", &DeployPlan::build},
    {"start", &DeployPlan::start},
    {"dev", &DeployPlan::dev},
};

std::vector<std::string> technology_names(const model::Application& app) {
  std::vector<std::string> names;
  for (const model::Technology& t : app.technologies) names.push_back(t.name);
  return names;
}

}  // namespace

EcosystemPlan node_plan(const fileset::FileSet& files, const node::RawNodePackage& package,
                        const node::RawNodeWorkspace* workspace, const model::Application& app) {
  EcosystemPlan out;
  const NodeSite site = node_site(files, package, workspace);
  const std::optional<FrameworkDefaults> framework = framework_defaults(files, package, technology_names(app));
  const bool is_static = framework && framework->serves == "static";

  for (const auto& [name, part] : kScripts) {
    const auto script = package.scripts.find(name);
    // A missing script and one with empty text both leave the field unset.
    if (script == package.scripts.end() || script->second.empty()) continue;
    // A static build is served from its files; its `start` script, if any,
    // is a development or preview server.
    if (is_static && name == "start") {
      out.evidence.push_back(model::Evidence{
          "deploy-plan", package.manifest_path, std::nullopt,
          diag::fill("`start` script not used as the production start: the build is static", {})});
      continue;
    }
    out.scripts.plan.*part = node_run_script(site, name, package.manifest_path);
  }

  DeployPlan& defaults = out.defaults.plan;
  // Set even when no framework is recognised, so every Node plan has an install.
  defaults.install = node_install(files, site);
  if (!framework) return out;
  if (framework->start) defaults.start = node_run_program(site, *framework->start);
  if (framework->output_dir) defaults.output_dir = join_dir(package.dir, *framework->output_dir);
  // Copied as is, so a framework with no serving mode leaves it unset.
  defaults.serves = framework->serves;
  if (framework->port) {
    defaults.port = framework->port;
    defaults.port_source = "framework-default";
  }
  out.evidence.insert(out.evidence.end(), framework->evidence.begin(), framework->evidence.end());
  // Follows the framework's own evidence; it shows output "none" or serves "undecided" when only
  // one is known, and switches to the second message when both are absent.
  out.evidence.push_back(model::Evidence{
      "deploy-plan", package.manifest_path, std::nullopt,
      framework->output_dir || framework->serves
          ? diag::fill("defaults of {} where nothing else decides: output `{}`, {}",
                       {framework->framework, framework->output_dir.value_or("none"),
                        framework->serves.value_or("undecided")})
          : diag::fill("{} builds for its deployment target: no output or server is assumed",
                       {framework->framework})});
  return out;
}

}  // namespace tessan::ecosystems::plan
