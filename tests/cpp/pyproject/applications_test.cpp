// Assembly of Python projects into applications, and the technology merge.
#include <gtest/gtest.h>

#include "diag/diagnostics.h"
#include "ecosystems/assembly/applications.h"

namespace tessan::ecosystems {
namespace {

using model::Evidence;
using model::Technology;
using python::DeployTarget;
using python::Project;

// Builds evidence with its optional third member left empty, so merges and comparisons in these
// tests see no span unless a test sets one afterwards.
Evidence evidence(std::string kind, std::string path, std::string detail) {
  return Evidence{std::move(kind), std::move(path), std::nullopt, std::move(detail)};
}

// Every project made here carries exactly one `dependency-declared` evidence item and a pip
// dependency set, so an assembled application is expected to show one evidence item and package
// manager "pip".
Project project(std::string dir, std::vector<std::string> frameworks) {
  Project p;
  p.dir = std::move(dir);
  p.frameworks = std::move(frameworks);
  p.evidence = {evidence("dependency-declared", "requirements.txt", "x in `project`")};
  p.dependencies = model::DependencySet{"python", "pip", std::nullopt, {}, {}};
  return p;
}

// Passes an empty `node::RawNodeDiscovery`, so Python projects are assembled with no Node facts
// and `app.node` stays empty.
std::vector<model::Application> assemble(const std::vector<Project>& projects) {
  return assembly::applications(projects, node::RawNodeDiscovery{});
}

// Flattens each technology to "name/kind/role/confidence", for example
// "django/framework/primary/high", so a whole list compares in one assertion.
std::vector<std::string> summary(const std::vector<Technology>& technologies) {
  std::vector<std::string> out;
  for (const auto& t : technologies) out.push_back(t.name + "/" + t.kind + "/" + t.role + "/" + t.confidence);
  return out;
}

// The first project has no framework and so no primary technology; the second names django but is
// marked as no application. Both are expected to be dropped, leaving nothing.
TEST(PythonApplications, ProjectsWithoutPrimaryTechnologyOrNotApplicationsAreDropped) {
  Project plain = project(".", {});
  Project workspace_root = project("ws", {"django"});
  workspace_root.is_application = false;
  EXPECT_TRUE(assemble({plain, workspace_root}).empty());
}

TEST(PythonApplications, FrameworkProjectCarriesItsFactsOver) {
  Project p = project("web", {"django"});
  p.name = "shop";
  p.requires_python = ">=3.11";
  // The pins keep their input order through assembly, so index 1 is still the `.tool-versions`
  // pin.
  p.version_pins = {{".python-version", "3.12"}, {".tool-versions", "3.11.7"}};
  // Both diagnostics share the path "web", so the expected order comes from the code alone: TS300
  // before TS306.
  p.diagnostics = {diag::of("TS300", {}, std::string("web")), diag::ts306("web", "pipenv")};

  const auto apps = assemble({p});
  ASSERT_EQ(apps.size(), 1u);
  const auto& app = apps[0];
  EXPECT_EQ(app.application_dir, "web");
  EXPECT_EQ(app.name, "shop");
  // With no deploy target, the framework takes role primary and confidence high, and python is
  // added as a supporting language after it.
  EXPECT_EQ(summary(app.technologies),
            (std::vector<std::string>{"django/framework/primary/high", "python/language/supporting/high"}));
  // Without deploy targets both technologies carry the project's evidence.
  EXPECT_EQ(app.technologies[0].evidence.size(), 1u);
  EXPECT_EQ(app.technologies[1].evidence.size(), 1u);
  EXPECT_EQ(app.evidence.size(), 1u);
  ASSERT_EQ(app.dependencies.size(), 1u);
  EXPECT_EQ(app.dependencies[0].package_manager, "pip");
  ASSERT_TRUE(app.python);
  EXPECT_EQ(app.python->requires_python, ">=3.11");
  ASSERT_EQ(app.python->version_pins.size(), 2u);
  EXPECT_EQ(app.python->version_pins[1].source, ".tool-versions");
  EXPECT_EQ(app.python->version_pins[1].value, "3.11.7");
  EXPECT_FALSE(app.node);
  EXPECT_FALSE(app.entrypoint);
  // Sorted in catalogue order: same path, then code.
  ASSERT_EQ(app.diagnostics.size(), 2u);
  EXPECT_EQ(app.diagnostics[0].code, "TS300");
  EXPECT_EQ(app.diagnostics[1].code, "TS306");
}

TEST(PythonApplications, DeployTargetSuppliesConfidenceEvidenceAndEntrypoint) {
  Project p = project(".", {"fastapi", "flask"});
  // The target names fastapi at medium confidence, with no evidence, one TS103 diagnostic and no
  // entrypoint. It stands for a framework whose app object was not found.
  DeployTarget no_app{"fastapi", "medium", {}, {diag::of("TS103", {"fastapi"}, std::string("."))}, std::nullopt,
                      false, {}};
  p.deploy_targets = {no_app};
  // The project repeats the target's TS103, and the assembled application is expected to keep it
  // once.
  p.diagnostics = {diag::of("TS103", {"fastapi"}, std::string("."))};  // the same diagnostic twice

  auto apps = assemble({p});
  ASSERT_EQ(apps.size(), 1u);
  // fastapi takes its confidence, medium, from the deploy target, while flask has no target and
  // keeps high. The order is fastapi, flask, then python.
  EXPECT_EQ(summary(apps[0].technologies),
            (std::vector<std::string>{"fastapi/framework/primary/medium", "flask/framework/primary/high",
                                      "python/language/supporting/high"}));
  EXPECT_TRUE(apps[0].technologies[0].evidence.empty());  // the target's (empty) evidence
  EXPECT_EQ(apps[0].technologies[1].evidence.size(), 1u);  // the project's
  EXPECT_FALSE(apps[0].entrypoint);
  // Two primary frameworks give one TS101; the repeated TS103 stays once.
  ASSERT_EQ(apps[0].diagnostics.size(), 2u);
  // Both frameworks are primary, so a single TS101 lists them in technology order.
  EXPECT_EQ(apps[0].diagnostics[0].message,
            "multiple primary technologies detected in one application: fastapi, flask");
  EXPECT_EQ(apps[0].diagnostics[1].code, "TS103");

  // A target found without any framework name from the dependencies still
  // names its framework; the first target with an entrypoint supplies it.
  model::Entrypoint entry{"asgi", "main", "app", false, ".", "inferred", "main:app"};
  // The second target has low confidence but the only entrypoint. The project itself declares no
  // framework.
  DeployTarget found{"fastapi", "low", {evidence("app-instance", "main.py", "`app` bound at module level")}, {}, entry,
                     false, {}};
  Project inferred = project(".", {});
  inferred.deploy_targets = {no_app, found};
  apps = assemble({inferred});
  ASSERT_EQ(apps.size(), 1u);
  // fastapi appears only through its targets. The expected medium is the first target's
  // confidence, not the second's low.
  EXPECT_EQ(summary(apps[0].technologies),
            (std::vector<std::string>{"fastapi/framework/primary/medium", "python/language/supporting/high"}));
  ASSERT_TRUE(apps[0].entrypoint);
  // The first target has no entrypoint, so the one reported comes from the second target.
  EXPECT_EQ(apps[0].entrypoint->as_string, "main:app");
}

// Input order is web, api, "."; output follows byte order of the directory, where "." sorts before
// letters.
TEST(PythonApplications, OrderedByDirectoryWhateverTheInputOrder) {
  const auto apps = assemble({project("web", {"flask"}), project("api", {"django"}), project(".", {"flask"})});
  std::vector<std::string> dirs;
  for (const auto& a : apps) dirs.push_back(a.application_dir);
  EXPECT_EQ(dirs, (std::vector<std::string>{".", "api", "web"}));
}

TEST(MergeTechnology, AppendsWhatIsNewUnchanged) {
  // The existing entry has the same name but a different kind, so the merge must not combine them.
  std::vector<Technology> list{{"react", "ui-framework", "supporting", "high", {}}};
  // Same name, other kind: a separate entry; its evidence keeps its order.
  Technology t{"react", "framework", "primary", "low",
               {evidence("marker-file", "b", "x"), evidence("marker-file", "a", "x")}};
  assembly::merge_technology(list, t);
  ASSERT_EQ(list.size(), 2u);
  // The appended entry's evidence is not re-sorted: "b" stays ahead of "a".
  EXPECT_EQ(list[1].evidence[0].path, "b");
}

TEST(MergeTechnology, MergesRoleAndEvidenceKeepingConfidence) {
  struct Case {
    std::string existing_role, added_role, expected_role;
  };
  // Each case gives existing role, added role and expected role. The result is primary when either
  // side is primary, else supporting.
  for (const auto& c : std::vector<Case>{{"supporting", "primary", "primary"},
                                         {"primary", "supporting", "primary"},
                                         {"supporting", "supporting", "supporting"}}) {
    // This evidence matches an existing item in kind, path and detail, but carries a span.
    Evidence spanned = evidence("marker-file", "vite.config.ts", "config:vite.config.ts");
    spanned.span = model::Span{1, 1, 1, 5};
    std::vector<Technology> list{
        {"vite", "build-tool", c.existing_role, "high",
         {evidence("marker-file", "vite.config.ts", "config:vite.config.ts"), evidence("marker-file", "a", "z")}}};
    // The added technology has confidence low, yet the merged entry is expected to keep the
    // existing high.
    assembly::merge_technology(
        list, Technology{"vite", "build-tool", c.added_role, "low",
                         {spanned, evidence("dependency-declared", "a", "z"), evidence("marker-file", "a", "y")}});
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].role, c.expected_role) << c.existing_role << " + " << c.added_role;
    EXPECT_EQ(list[0].confidence, "high");
    // Sorted by path, kind, detail; equal (kind, path, detail) kept once
    // whatever their spans, the first one staying.
    std::vector<std::string> got;
    for (const auto& e : list[0].evidence) got.push_back(e.path + "|" + e.kind + "|" + e.detail);
    // The expected order sorts on path first ("a" before "vite.config.ts"), then kind, then detail
    // (y before z). The duplicate "a|marker-file|z" appears once.
    EXPECT_EQ(got, (std::vector<std::string>{"a|dependency-declared|z", "a|marker-file|y", "a|marker-file|z",
                                             "vite.config.ts|marker-file|config:vite.config.ts"}));
    // Of the two equal vite.config.ts items, the earlier one, which has no span, is the one kept.
    EXPECT_FALSE(list[0].evidence.back().span);
  }
}

}  // namespace
}  // namespace tessan::ecosystems
