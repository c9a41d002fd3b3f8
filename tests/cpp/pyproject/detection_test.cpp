// The Django, Flask and FastAPI detectors over a prepared context.
#include <gtest/gtest.h>

#include <algorithm>

#include "ecosystems/python/frameworks/detection.h"
#include "ecosystems/python/frameworks/django.h"
#include "ecosystems/python/frameworks/fastapi/detect.h"
#include "ecosystems/python/frameworks/flask.h"
#include "ecosystems/python/manifest.h"
#include "support/disk_files.h"

namespace tessan::ecosystems::python::frameworks {
namespace {

using Tree = testing::DiskFiles;

/// (requirement, group, manifest) rows, sorted by name as a project's are.
std::vector<model::DeclaredDep> deps(std::vector<std::array<std::string, 3>> rows) {
  // Each row is parsed by `manifest::declared` and dereferenced, so every row used here must
  // parse. The stable sort orders by parsed name and keeps input order among rows with the same
  // name.
  std::vector<model::DeclaredDep> out;
  for (const auto& [req, group, path] : rows) out.push_back(*manifest::declared(req, group, path));
  std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
  return out;
}

// An empty `dir` still gives `app_dir` ".". That is why diagnostics from default contexts carry
// the path ".".
Context context(const Tree& tree, const std::vector<model::DeclaredDep>& sorted, std::string dir = "",
                std::string package_manager = "pip", std::optional<SetupPy> setup = std::nullopt) {
  std::string app_dir = dir.empty() ? "." : dir;
  return Context{.setup_py = std::move(setup),
                 .file_set = tree.files(),
                 .dir = std::move(dir),
                 .app_dir = std::move(app_dir),
                 .dependencies = DependencyLookup(sorted),
                 .package_manager = std::move(package_manager),
                 .pyproject = nullptr,
                 .entrypoint = std::nullopt,
                 .declared = {}};
}

// Renders evidence as "kind|path|detail" so expected lists read as strings.
std::vector<std::string> described(const std::vector<model::Evidence>& evidence) {
  std::vector<std::string> out;
  for (const auto& e : evidence) out.push_back(e.kind + "|" + e.path + "|" + e.detail);
  return out;
}

// Renders a diagnostic as "code@path: message", with an empty path when none is set.
std::vector<std::string> codes(const std::vector<model::Diagnostic>& diagnostics) {
  std::vector<std::string> out;
  for (const auto& d : diagnostics) out.push_back(d.code + "@" + d.path.value_or("") + ": " + d.message);
  return out;
}

TEST(DependencyLookup, FindsTheWholeRunOfOneName) {
  // "Django>=4" and "django" sort under one name, which the lookup finds even though the raw text
  // is capitalised. "django-x" sorts after them and is not part of the run.
  const auto sorted = deps({{"django-x", "project", "r.txt"},
                            {"Django>=4", "project", "r.txt"},
                            {"a", "project", "r.txt"},
                            {"django", "dev", "pyproject.toml"},
                            {"flask", "project", "r.txt"}});
  const DependencyLookup lookup(sorted);
  // The run keeps the stable sort's input order: "Django>=4" first, then the dev-group "django".
  const auto run = lookup.named("django");
  ASSERT_EQ(run.size(), 2u);
  EXPECT_EQ(run[0].raw, "Django>=4");
  EXPECT_EQ(run[1].raw, "django");
  // A prefix of a name ("djang") finds nothing, as do a name past every entry ("zope") and the
  // single entry at the front ("a"), the last of which returns its one item.
  EXPECT_TRUE(lookup.named("djang").empty());
  EXPECT_TRUE(lookup.named("zope").empty());
  EXPECT_EQ(lookup.named("a").size(), 1u);
}

TEST(Django, DependencyDecidesAndManagePyIsTheFallback) {
  const Tree tree({{"manage.py", "os.environ.setdefault('DJANGO_SETTINGS_MODULE', 'site.settings')\n"},
                   {"web/manage.py", "print('no settings here')\n"}});
  const auto declared = deps({{"Django>=4", "project", "requirements.txt"}});
  // With a declared Django dependency, only that dependency is expected as evidence; the root
  // manage.py, though it sets the settings module, is not reported.
  auto result = django::detect(context(tree, declared));
  EXPECT_EQ(result.framework, "django");
  // The dependency decided, so manage.py adds nothing.
  EXPECT_EQ(described(result.evidence),
            (std::vector<std::string>{"dependency-declared|requirements.txt|Django>=4 in `project`"}));

  const std::vector<model::DeclaredDep> none;
  // With no dependency, the root manage.py setting DJANGO_SETTINGS_MODULE is enough to name
  // django.
  result = django::detect(context(tree, none));
  EXPECT_EQ(result.framework, "django");
  EXPECT_EQ(described(result.evidence),
            (std::vector<std::string>{"marker-file|manage.py|manage.py sets DJANGO_SETTINGS_MODULE"}));

  // In "web", manage.py exists but never sets the variable, so there is neither a framework nor
  // evidence.
  result = django::detect(context(tree, none, "web"));
  EXPECT_FALSE(result.framework);
  EXPECT_TRUE(result.evidence.empty());
}

TEST(Flask, SetupPyMentionIsEvidenceButNotTheFramework) {
  const Tree tree({});
  const std::vector<model::DeclaredDep> none;
  const SetupPy setup{"pkg/setup.py", {"django", "flask"}};
  // setup.py names flask, but with no declared dependency this only yields marker evidence, not
  // the framework.
  auto result = flask::detect(context(tree, none, "pkg", "unknown", setup));
  EXPECT_FALSE(result.framework);
  EXPECT_EQ(described(result.evidence),
            (std::vector<std::string>{"marker-file|pkg/setup.py|setup.py mentions flask (string scan; not executed)"}));

  const auto declared = deps({{"Flask", "project", "pkg/requirements.txt"}});
  result = flask::detect(context(tree, declared, "pkg", "pip", setup));
  EXPECT_EQ(result.framework, "flask");
  // With the dependency declared, the dependency evidence and the setup.py mention are both
  // expected.
  EXPECT_EQ(result.evidence.size(), 2u);
}

TEST(FastApi, InstallPathDecidesDiagnosticsAndConfidence) {
  struct Case {
    std::vector<std::array<std::string, 3>> rows;
    std::string package_manager;
    std::string confidence;
    std::vector<std::string> diagnostics;
  };
  // Each case lists the declared rows, the package manager, the expected target confidence and the
  // expected project diagnostics. Confidence is medium when at least one declaration is on that
  // manager's install path. Otherwise it is low, with one TS301 per off-path row plus a TS307.
  const std::vector<Case> cases = {
      {{{"fastapi>=0.110", "project", "pyproject.toml"}}, "uv", "medium", {}},
      {{{"fastapi", "group:dev", "pyproject.toml"}}, "uv", "medium", {}},
      {{{"fastapi", "dev", "pyproject.toml"}}, "uv", "medium", {}},
      {{{"fastapi", "optional:server", "pyproject.toml"}},
       "uv",
       "low",
       {"TS301@.: fastapi is declared only in `optional:server`, which is not on the evident install path",
        "TS307@.: no installable dependency source for this application: fastapi is declared only in sources "
        "standard installers do not read"}},
      // A development requirements file is not installed by pip by default.
      {{{"fastapi", "group:requirements-dev.txt", "requirements-dev.txt"}, {"fastapi-slim", "group:docs", "x"}},
       "pip",
       "low",
       {"TS301@.: fastapi is declared only in `group:requirements-dev.txt`, which is not on the evident install path",
        "TS301@.: fastapi is declared only in `group:docs`, which is not on the evident install path",
        "TS307@.: no installable dependency source for this application: fastapi is declared only in sources "
        "standard installers do not read"}},
      // The groups uv installs by default are not installed by pip.
      {{{"fastapi", "group:dev", "pyproject.toml"}},
       "pip",
       "low",
       {"TS301@.: fastapi is declared only in `group:dev`, which is not on the evident install path",
        "TS307@.: no installable dependency source for this application: fastapi is declared only in sources "
        "standard installers do not read"}},
      // One dependency on the path is enough.
      {{{"fastapi", "optional:x", "pyproject.toml"}, {"fastapi-slim", "project", "pyproject.toml"}}, "pdm", "medium", {}},
  };
  // The tree is empty, so no app object can be found and every case expects one target with TS103
  // and no entrypoint.
  const Tree tree({});
  for (const auto& c : cases) {
    const auto declared = deps(c.rows);
    const auto result = fastapi::detect(context(tree, declared, "", c.package_manager));
    // The label names the first row's group and the manager, so a failing case can be told apart.
    const std::string label = c.rows[0][1] + " with " + c.package_manager;
    EXPECT_EQ(result.framework, "fastapi") << label;
    ASSERT_EQ(result.deploy_targets.size(), 1u) << label;
    const auto& target = result.deploy_targets[0];
    EXPECT_EQ(target.framework, "fastapi");
    EXPECT_EQ(target.confidence, c.confidence) << label;
    EXPECT_TRUE(target.evidence.empty());
    EXPECT_FALSE(target.entrypoint);
    EXPECT_EQ(codes(target.diagnostics),
              (std::vector<std::string>{"TS103@.: fastapi dependency declared but no app object found"}));
    EXPECT_EQ(codes(result.diagnostics), c.diagnostics) << label;
  }
}

TEST(FastApi, EvidenceOrderAndNothingWithoutDependency) {
  const Tree tree({});
  const SetupPy setup{"setup.py", {"fastapi", "fastapi-slim", "flask"}};
  // "FastAPI[all]" sorts as fastapi, ahead of fastapi-slim, so the a.txt evidence comes first.
  const auto declared = deps({{"fastapi-slim", "project", "b.txt"}, {"FastAPI[all]", "project", "a.txt"}});
  auto result = fastapi::detect(context(tree, declared, "", "pip", setup));
  // Dependency evidence comes first, then setup.py mentions for fastapi and fastapi-slim; the
  // flask mention is not reported by this detector.
  EXPECT_EQ(described(result.evidence),
            (std::vector<std::string>{"dependency-declared|a.txt|FastAPI[all] in `project`",
                                      "dependency-declared|b.txt|fastapi-slim in `project`",
                                      "marker-file|setup.py|setup.py mentions fastapi (string scan; not executed)",
                                      "marker-file|setup.py|setup.py mentions fastapi-slim (string scan; not executed)"}));

  const std::vector<model::DeclaredDep> none;
  // Without a declared dependency the setup.py mentions still become evidence, but no framework,
  // no target and no diagnostic are reported.
  result = fastapi::detect(context(tree, none, "", "pip", setup));
  EXPECT_FALSE(result.framework);
  EXPECT_TRUE(result.deploy_targets.empty());
  EXPECT_TRUE(result.diagnostics.empty());
  EXPECT_EQ(result.evidence.size(), 2u);
}

TEST(Detection, RunsDjangoFastapiFlaskInOrderAndMergesEverything) {
  const Tree tree({});
  // The rows are given in flask, fastapi, django order. The frameworks and evidence are expected
  // in detector order, not input order.
  const auto declared = deps({{"flask", "project", "r.txt"},
                              {"fastapi", "optional:api", "pyproject.toml"},
                              {"django", "project", "r.txt"}});
  // fastapi is declared only in an optional group, yet it is still reported as a framework with
  // one deploy target.
  const Detection detection = detect(context(tree, declared));
  EXPECT_EQ(detection.frameworks, (std::vector<std::string>{"django", "fastapi", "flask"}));
  EXPECT_EQ(detection.deploy_targets.size(), 1u);
  std::vector<std::string> raws;
  for (const auto& e : detection.evidence) raws.push_back(e.detail);
  EXPECT_EQ(raws, (std::vector<std::string>{"django in `project`", "fastapi in `optional:api`", "flask in `project`"}));
  // TS506 (Django: no settings), TS301, TS307, TS506 (Flask: no module), in detector order.
  std::vector<std::string> codes;
  for (const auto& d : detection.diagnostics) codes.push_back(d.code);
  EXPECT_EQ(codes, (std::vector<std::string>{"TS506", "TS301", "TS307", "TS506"}));
}

}  // namespace
}  // namespace tessan::ecosystems::python::frameworks
