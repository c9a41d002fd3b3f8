/*
 * Builds an application record for each qualifying stack project and appends it, skipping any
 * directory that is already taken. add_stack_applications fills a set of taken directories from
 * `claimed` and the existing applications. It then inserts each qualifying project's directory
 * into that set, so the first project for a directory wins. stack_application collects the
 * project's technologies, dependency set, runtimes and the plan from stack_deploy_plan. It adds
 * the technologies' evidence and a TS108 diagnostic.
 */
#include "ecosystems/assembly/stack_applications.h"

#include <algorithm>
#include <set>

#include "diag/diagnostics.h"
#include "ecosystems/assembly/applications.h"
#include "ecosystems/assembly/stack_deploy.h"

namespace tessan::ecosystems::assembly {

namespace {

using model::Technology;

/// What only a manifest shows is never certain.
constexpr std::string_view kManifestConfidence = "medium";

model::Application stack_application(const stacks::RawStackProject& project) {
  model::Application app;
  app.application_dir = project.dir;
  app.name = project.name;
  // A language is "low" confidence without a package manager and "medium" with one. It is
  // "primary" only when the project names no framework.
  if (!project.language.empty()) {
    // The language leads only when no framework does.
    Technology language{project.language, "language", project.frameworks.empty() ? "primary" : "supporting",
                        std::string(project.package_manager.empty() ? "low" : kManifestConfidence), project.evidence};
    sort_and_dedup_evidence(language.evidence);
    app.technologies.push_back(std::move(language));
  }
  // Every framework is primary at manifest confidence. It goes through merge_technology into the
  // list the language entry may already hold.
  for (const stacks::RawFramework& framework : project.frameworks) {
    Technology t{framework.name, "framework", "primary", std::string(kManifestConfidence), framework.evidence};
    sort_and_dedup_evidence(t.evidence);
    merge_technology(app.technologies, std::move(t));
  }
  sort_technologies(app.technologies);
  // A dependency set is made only when the ecosystem is known, and it holds just the project's one
  // manifest.
  if (!project.ecosystem.empty()) {
    model::DependencySet set;
    set.ecosystem = project.ecosystem;
    set.package_manager = project.package_manager;
    set.manifests.push_back(project.manifest);
    set.declared = project.declared;
    app.dependencies.push_back(std::move(set));
  }
  app.runtimes = project.runtimes;
  app.deploy = stack_deploy_plan(project);
  // The application's evidence is the union of its technologies' evidence, sorted and deduplicated
  // below.
  for (const Technology& t : app.technologies) {
    app.evidence.insert(app.evidence.end(), t.evidence.begin(), t.evidence.end());
  }
  sort_and_dedup_evidence(app.evidence);
  app.diagnostics.push_back(diag::of("TS108", {project.stack}, project.dir));
  // Diagnostics are sorted and deduplicated after note_primaries, so whatever it adds is ordered
  // with TS108.
  note_primaries(app);
  diag::sort_and_dedup(app.diagnostics);
  return app;
}

}  // namespace

// An excluded project never qualifies, even with frameworks.
bool is_stack_application(const stacks::RawStackProject& project) {
  return !project.excluded && (!project.frameworks.empty() || project.serves_without_framework);
}

void add_stack_applications(std::vector<model::Application>& applications,
                            const std::vector<stacks::RawStackProject>& projects,
                            const std::set<std::string, std::less<>>& claimed) {
  // The set is a copy, so `claimed` stays untouched; std::less<> allows lookups by string_view.
  std::set<std::string, std::less<>> taken = claimed;
  for (const model::Application& app : applications) taken.insert(app.application_dir);
  for (const stacks::RawStackProject& project : projects) {
    // The insert runs only for qualifying projects, so a non-qualifying project never blocks a
    // later one in the same directory. For two qualifying projects at "api", the second one's
    // insert fails and it is skipped.
    if (!is_stack_application(project) || !taken.insert(project.dir).second) continue;
    applications.push_back(stack_application(project));
  }
}

}  // namespace tessan::ecosystems::assembly
