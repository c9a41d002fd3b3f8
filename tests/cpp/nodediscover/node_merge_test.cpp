// Assembly of Node packages: merging into Python applications, roles, the
// dependency set, the build script, and the assembly diagnostics.
#include <gtest/gtest.h>

#include "ecosystems/assembly/applications.h"
#include "ecosystems/assembly/node_conversion.h"
#include "ecosystems/assembly/node_merge.h"

namespace tessan::ecosystems::assembly {
namespace {

using model::Application;
using node::RawNodePackage;
using node::RawTechnologySignal;
using Texts = std::vector<std::string>;

// The manifest path is worked out before dir is moved from: "." gives "package.json" and "web"
// gives "web/package.json".
RawNodePackage package(std::string dir, std::vector<RawTechnologySignal> signals) {
  RawNodePackage p;
  p.manifest_path = dir == "." ? "package.json" : dir + "/package.json";
  p.dir = std::move(dir);
  p.signals = std::move(signals);
  return p;
}

// A signal with one evidence text, in a form such as "dependencies:react@18" that
// node_signal_evidence reads.
RawTechnologySignal dep_signal(std::string name, std::string kind, std::string evidence) {
  return RawTechnologySignal{std::move(name), std::move(kind), {std::move(evidence)}};
}

// Every project gets the same pyproject.toml evidence, so tests can see whether it is kept or
// replaced.
python::Project python_project(std::string dir, std::vector<std::string> frameworks) {
  python::Project p;
  p.dir = std::move(dir);
  p.frameworks = std::move(frameworks);
  p.evidence = {model::Evidence{"dependency-declared", "pyproject.toml", std::nullopt, "django in `project`"}};
  return p;
}

// The discovery carries only packages, with no workspaces or errors.
std::vector<Application> assemble(std::vector<python::Project> projects, std::vector<RawNodePackage> packages) {
  node::RawNodeDiscovery discovery;
  discovery.packages = std::move(packages);
  return applications(projects, discovery);
}

// One "name/kind/role" text per technology, in application order, so expectations also check
// sorting.
Texts technologies(const Application& app) {
  Texts out;
  for (const auto& t : app.technologies) out.push_back(t.name + "/" + t.kind + "/" + t.role);
  return out;
}

// A diagnostic without a path shows "-" in its place.
Texts diagnostics(const Application& app) {
  Texts out;
  for (const auto& d : app.diagnostics) out.push_back(d.code + " " + d.path.value_or("-") + " " + d.message);
  return out;
}

// On its own this package becomes an application, as the first test below shows. Its vite signal
// carries marker and "qualification:standalone" texts, vite.standalone is set, and the name "spa"
// lets tests see which name wins.
RawNodePackage react_spa(std::string dir) {
  RawNodePackage p = package(std::move(dir), {dep_signal("react", "ui", "dependencies:react@^18.2.0"),
                                              RawTechnologySignal{"vite", "build-tool",
                                                                  {"devDependencies:vite@^5.0.0", "marker:index.html",
                                                                   "qualification:standalone"}}});
  p.vite.standalone = true;
  p.name = "spa";
  return p;
}

TEST(NodeMerge, StandaloneViteAppBecomesAnApplication) {
  auto apps = assemble({}, {react_spa(".")});
  ASSERT_EQ(apps.size(), 1u);
  const Application& app = apps[0];
  EXPECT_EQ(app.application_dir, ".");
  EXPECT_EQ(app.name, "spa");
  // The signal kind "ui" comes out as "ui-framework", and Vite is primary when nothing else is.
  EXPECT_EQ(technologies(app), (Texts{"vite/build-tool/primary", "react/ui-framework/supporting"}));
  ASSERT_TRUE(app.node.has_value());
  EXPECT_FALSE(app.python.has_value());
  // Evidence of all technologies, sorted by path then kind then detail.
  Texts evidence;
  for (const auto& e : app.evidence) evidence.push_back(e.kind + " " + e.path + " " + e.detail);
  // index.html sorts before package.json by path. Within package.json, dependency-declared sorts
  // before marker-file by kind, and the two dependency entries sort by detail.
  EXPECT_EQ(evidence, (Texts{"marker-file index.html marker:index.html",
                             "dependency-declared package.json dependencies:react@^18.2.0",
                             "dependency-declared package.json devDependencies:vite@^5.0.0",
                             "marker-file package.json qualification:standalone"}));
}

TEST(NodeMerge, ViteStaysSupportingBesideAnExistingPrimary) {
  python::Project django = python_project(".", {"django"});
  django.name = "backend";
  auto apps = assemble({django}, {react_spa(".")});
  ASSERT_EQ(apps.size(), 1u);
  // Sorted by role, then kind: build-tool, language, ui-framework.
  EXPECT_EQ(technologies(apps[0]), (Texts{"django/framework/primary", "vite/build-tool/supporting",
                                          "python/language/supporting", "react/ui-framework/supporting"}));
  // Python and Node in one directory merge into one application, and Django's primary role leaves
  // Vite supporting, so no TS101 arises.
  EXPECT_TRUE(diagnostics(apps[0]).empty());
  // The Python application held a primary technology, so its name stays.
  EXPECT_EQ(apps[0].name, "backend");
  // The Python evidence is replaced by that of the technologies, which
  // still includes Django's.
  EXPECT_EQ(apps[0].evidence.front().path, "index.html");
}

// The inserted framework signal takes primary, and Vite becomes supporting even though the package
// is standalone.
TEST(NodeMerge, FrameworkSignalMakesViteSupporting) {
  RawNodePackage p = react_spa(".");
  p.signals.insert(p.signals.begin(), dep_signal("nextjs", "framework", "dependencies:next@14"));
  auto apps = assemble({}, {p});
  ASSERT_EQ(apps.size(), 1u);
  EXPECT_EQ(technologies(apps[0]), (Texts{"nextjs/framework/primary", "vite/build-tool/supporting",
                                          "react/ui-framework/supporting"}));
}

// fastapi from Python and nextjs from Node share "web", so both are primary and TS101 lists them
// by name.
TEST(NodeMerge, TwoPrimariesRaiseTs101) {
  python::Project api = python_project("web", {"fastapi"});
  auto apps = assemble({api}, {package("web", {dep_signal("nextjs", "framework", "dependencies:next@14")})});
  ASSERT_EQ(apps.size(), 1u);
  EXPECT_EQ(diagnostics(apps[0]),
            (Texts{"TS101 web multiple primary technologies detected in one application: fastapi, nextjs"}));
}

// A React library and a Vite tool that is not standalone create no application, and with no Python
// project there is nothing for them to join.
TEST(NodeMerge, PackagesWithoutFrameworkOrStandaloneViteLeaveNoTrace) {
  RawNodePackage library = package("lib", {dep_signal("react", "ui", "dependencies:react@18")});
  library.dependencies = {{"react", "18"}};
  RawNodePackage vite_only = package("tool", {dep_signal("vite", "build-tool", "devDependencies:vite@5")});
  EXPECT_TRUE(assemble({}, {library, vite_only}).empty());
}

// "solid-js" comes out as "solid" and "ui" as "ui-framework". The inertia signal yields no
// technology in this case. Supporting roles order by kind, so language precedes ui-framework.
TEST(NodeMerge, SignalNamesAndKinds) {
  auto apps = assemble({}, {package(".", {dep_signal("astro", "framework", "dependencies:astro@4"),
                                          dep_signal("inertia", "integration", "dependencies:@inertiajs/react@1"),
                                          dep_signal("solid-js", "ui", "dependencies:solid-js@1"),
                                          dep_signal("typescript", "language", "src/main.ts")})});
  ASSERT_EQ(apps.size(), 1u);
  EXPECT_EQ(technologies(apps[0]), (Texts{"astro/framework/primary", "typescript/language/supporting",
                                          "solid/ui-framework/supporting"}));
}

TEST(NodeMerge, CrossInertiaJoinsBothManifests) {
  python::Project py = python_project(".", {"fastapi"});
  model::DeclaredDep dep;
  dep.name = "cross-inertia";
  dep.raw = "cross-inertia>=0.3";
  dep.group = "project";
  dep.source = model::SourceRef{"pyproject.toml", model::Span{7, 5, 7, 25}};
  py.dependencies = model::DependencySet{"python", "uv", std::nullopt, {}, {dep}};
  RawNodePackage p = package(".", {dep_signal("inertia", "integration", "dependencies:@inertiajs/react@^1.0")});
  // Without this flag the Python dependency alone gives no cross-inertia, as the second half of
  // the test shows.
  p.inertia.present = true;

  auto apps = assemble({py}, {p});
  ASSERT_EQ(apps.size(), 1u);
  const model::Technology* cross = nullptr;
  for (const auto& t : apps[0].technologies) {
    EXPECT_NE(t.name, "inertia");
    if (t.name == "cross-inertia") cross = &t;
  }
  ASSERT_NE(cross, nullptr);
  EXPECT_EQ(cross->kind, "integration");
  EXPECT_EQ(cross->role, "supporting");
  // The package.json evidence comes first. The Python evidence detail is the raw requirement
  // followed by its group in backticks, and the span is carried over from the declared dependency.
  ASSERT_EQ(cross->evidence.size(), 2u);
  EXPECT_EQ(cross->evidence[0].path, "package.json");
  EXPECT_EQ(cross->evidence[0].detail, "dependencies:@inertiajs/react@^1.0");
  EXPECT_EQ(cross->evidence[1].path, "pyproject.toml");
  EXPECT_EQ(cross->evidence[1].detail, "cross-inertia>=0.3 in `project`");
  ASSERT_TRUE(cross->evidence[1].span.has_value());
  EXPECT_EQ(cross->evidence[1].span->start_col, 5u);

  // Without Inertia on the Node side there is no integration.
  p.inertia.present = false;
  // apps[0] still exists here as the fastapi application.
  apps = assemble({py}, {p});
  for (const auto& t : apps[0].technologies) EXPECT_NE(t.name, "cross-inertia");
}

// A Django project and a React SPA in "web" merge into one application with two dependency sets,
// of which the Node one comes first.
TEST(NodeMerge, DependencySetBuildScriptAndPackageManager) {
  python::Project py = python_project("web", {"django"});
  py.dependencies = model::DependencySet{"python", "pip", std::nullopt, {}, {}};
  RawNodePackage p = react_spa("web");
  p.dependencies = {{"react", "^18"}, {"axios", "1"}};
  p.dev_dependencies = {{"vite", "^5"}};
  p.optional_dependencies = {{"fsevents", "2"}};
  p.scripts = {{"build", "vite build --mode production"}, {"prebuild", "x"}, {"dev", "vite"}};
  p.package_manager = node::RawPackageManager{"pnpm", "9.1.0", "package.json", true};
  p.requires_node = ">=20";
  p.version_pins = {{"web/.nvmrc", "20"}};

  auto apps = assemble({py}, {p});
  ASSERT_EQ(apps.size(), 1u);
  const Application& app = apps[0];
  ASSERT_EQ(app.dependencies.size(), 2u);
  EXPECT_EQ(app.dependencies[0].ecosystem, "node");
  const model::DependencySet& set = app.dependencies[0];
  EXPECT_EQ(set.package_manager, "pnpm");
  EXPECT_EQ(set.package_manager_version, "9.1.0");
  ASSERT_EQ(set.manifests.size(), 1u);
  EXPECT_EQ(set.manifests[0].path, "web/package.json");
  EXPECT_EQ(set.manifests[0].kind, "package-json");
  Texts declared;
  for (const auto& d : set.declared) declared.push_back(d.group + " " + d.raw + " " + d.source.path);
  // Declared dependencies sort by group, then name, so axios precedes react. The specifier is the
  // text after `@`.
  EXPECT_EQ(declared, (Texts{"dependencies axios@1 web/package.json", "dependencies react@^18 web/package.json",
                             "devDependencies vite@^5 web/package.json",
                             "optionalDependencies fsevents@2 web/package.json"}));
  EXPECT_EQ(set.declared[0].specifier, "1");
  // Only the "build" script is taken, not "prebuild" or "dev". Its argv splits on whitespace, and
  // it carries the package's manager and manifest.
  ASSERT_EQ(app.build_scripts.size(), 1u);
  EXPECT_EQ(app.build_scripts[0].command, "vite build --mode production");
  EXPECT_EQ(app.build_scripts[0].argv, (Texts{"vite", "build", "--mode", "production"}));
  EXPECT_EQ(app.build_scripts[0].package_manager, "pnpm");
  EXPECT_EQ(app.build_scripts[0].source.path, "web/package.json");
  EXPECT_EQ(app.node->requires_node, ">=20");
  ASSERT_EQ(app.node->version_pins.size(), 1u);
  EXPECT_EQ(app.node->version_pins[0].source, "web/.nvmrc");
  EXPECT_TRUE(app.python.has_value());
}

// Two candidates with no chosen manager give TS308 at ".", and the Node set's package_manager
// stays empty.
TEST(NodeMerge, AmbiguousManagerRaisesTs308AndLeavesSetUnassigned) {
  RawNodePackage p = react_spa(".");
  p.package_manager_candidates = {"npm", "yarn"};
  auto apps = assemble({}, {p});
  ASSERT_EQ(apps.size(), 1u);
  EXPECT_EQ(diagnostics(apps[0]), (Texts{"TS308 . Node package manager is ambiguous: npm, yarn"}));
  EXPECT_FALSE(apps[0].dependencies[0].package_manager.has_value());
}

TEST(NodeMerge, Names) {
  // A nameless package keeps the Python name.
  python::Project named = python_project(".", {"django"});
  named.name = "py-name";
  RawNodePackage nameless = react_spa(".");
  nameless.name.reset();
  EXPECT_EQ(assemble({named}, {nameless})[0].name, "py-name");

  // A Python project without a primary technology gives way to a package
  // with a framework.
  python::Project plain = python_project(".", {});
  plain.name = "py-name";
  EXPECT_EQ(assemble({plain}, {react_spa(".")})[0].name, "spa");

  // An application without a name takes the package's even without a
  // framework signal.
  python::Project unnamed = python_project(".", {"flask"});
  RawNodePackage helper = package(".", {});
  helper.name = "helper";
  EXPECT_EQ(assemble({unnamed}, {helper})[0].name, "helper");
}

// Applications come out sorted by directory, whichever side created them: "a" and "c" come from
// packages, with "b" from Python between them.
TEST(NodeMerge, NodeCreatedApplicationsSortAfterPythonOnesOfEqualDir) {
  auto apps = assemble({python_project("b", {"flask"})}, {react_spa("c"), react_spa("a")});
  Texts dirs;
  for (const auto& a : apps) dirs.push_back(a.application_dir);
  EXPECT_EQ(dirs, (Texts{"a", "b", "c"}));
}

// argv is nullopt where running the command needs a shell.
struct ArgvCase {
  const char* command;
  std::optional<Texts> argv;
};

TEST(BuildScriptArgv, PlainWordsOnly) {
  // Words split on spaces, tabs and U+3000. A leading assignment needs the shell only when the
  // part before `=` is a valid name, so "=x", "1A=x" and "a-b=x" stay plain words. `~` and `#`
  // count only at a word's start. Lone braces stay words, but "x.{js,map}" does not.
  const ArgvCase cases[] = {
      {"vite build", Texts{"vite", "build"}},
      {"  next\tbuild \u3000--debug ", Texts{"next", "build", "--debug"}},
      {"tsc && vite build", std::nullopt},
      {"vite build | tee log", std::nullopt},
      // An assignment, or a word the shell expands, needs the shell to run.
      {"NODE_ENV=production vite build", std::nullopt},
      {"MY_PORT=5173 vite build", std::nullopt},
      {"_x=1 vite", std::nullopt},
      {"vite build --define=X=1", Texts{"vite", "build", "--define=X=1"}},
      {"=x vite", Texts{"=x", "vite"}},
      {"1A=x vite", Texts{"1A=x", "vite"}},
      {"a-b=x vite", Texts{"a-b=x", "vite"}},
      {"eslint src/*.ts", std::nullopt},
      {"cp a? b", std::nullopt},
      {"rm -rf [ab]", std::nullopt},
      {"vite build ~/out", std::nullopt},
      {"vite build a~b", Texts{"vite", "build", "a~b"}},
      {"vite build #comment", std::nullopt},
      {"vite build a#b", Texts{"vite", "build", "a#b"}},
      {"cp x.{js,map} out", std::nullopt},
      {"vite build } {", Texts{"vite", "build", "}", "{"}},
      {"echo $HOME", std::nullopt},
      {"vite build; true", std::nullopt},
      {"vite build \"x\"", std::nullopt},
      {"vite build 'x'", std::nullopt},
      {"vite build\nnext", std::nullopt},
      {"run-p (a)", std::nullopt},
      {"a\\b", std::nullopt},
      {"`x`", std::nullopt},
      {"a > b", std::nullopt},
      {"   ", std::nullopt},
      {"", std::nullopt},
  };
  for (const ArgvCase& c : cases) EXPECT_EQ(build_script_argv(c.command), c.argv) << c.command;
}

TEST(SignalEvidence, TextFormsDecideKindAndPath) {
  // With "config:" and "marker:", the text after the prefix is the path. "script:", the dependency
  // prefixes, "qualification:" and the empty text all point at the manifest. A text without a
  // prefix is itself the path. Output keeps input order.
  const Texts texts = {"config:vite.config.ts", "marker:web/index.html", "script:build", "devDependencies:vite@5",
                       "dependencies:react@18", "optionalDependencies:x@1", "dependency:typescript",
                       "src/main.ts", "tsconfig.json", "qualification:standalone", ""};
  Texts out;
  for (const auto& e : node_signal_evidence(texts, "web/package.json")) out.push_back(e.kind + " " + e.path);
  EXPECT_EQ(out, (Texts{"marker-file vite.config.ts", "marker-file web/index.html", "build-script web/package.json",
                        "dependency-declared web/package.json", "dependency-declared web/package.json",
                        "dependency-declared web/package.json", "dependency-declared web/package.json",
                        "marker-file src/main.ts", "marker-file tsconfig.json", "marker-file web/package.json",
                        "marker-file web/package.json"}));
}

// The first directory must lie strictly below the second on component boundaries, so "webapp" is
// not below "web". The part below the application must not name test code such as tests or e2e.
TEST(NodeMerge, OnlyPackagesOutsideTestCodeMayJoinFromBelow) {
  EXPECT_TRUE(may_join_from_below("web/assets", "web"));
  EXPECT_TRUE(may_join_from_below("frontend", "."));
  EXPECT_FALSE(may_join_from_below("tests/static/e2e", "."));
  EXPECT_FALSE(may_join_from_below("svc/e2e", "svc"));
  // Test code above the application is its own business.
  EXPECT_TRUE(may_join_from_below("tests/app/ui", "tests/app"));
  EXPECT_FALSE(may_join_from_below("web", "web"));
  EXPECT_FALSE(may_join_from_below("webapp/ui", "web"));
}

}  // namespace
}  // namespace tessan::ecosystems::assembly
