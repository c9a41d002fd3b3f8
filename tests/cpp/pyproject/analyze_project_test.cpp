// One project analysed from real files: manifests, package manager,
// diagnostics, pins, name and dependency order.
#include <gtest/gtest.h>

#include "ecosystems/python/analyze_project.h"
#include "support/disk_files.h"

namespace tessan::ecosystems::python {
namespace {

using Tree = testing::DiskFiles;
using Files = std::map<std::string, std::string>;

// Flattens each diagnostic to `code@path: message`, with an empty path when none is set, so whole
// lists compare as strings.
std::vector<std::string> messages(const Project& p) {
  std::vector<std::string> out;
  for (const auto& d : p.diagnostics) out.push_back(d.code + "@" + d.path.value_or("") + ": " + d.message);
  return out;
}

// Writes the files into a disk tree and analyses the project at `dir`, where `""` is the root. The
// tree lasts only for this call, so every check reads the returned `Project`.
Project analyze(const Files& files, std::string_view dir = "") {
  const Tree tree(files);
  return analyze_project(tree.files(), dir, std::nullopt);
}

// A single script with no manifest still counts as an application and gets a `python` dependency
// block, but with no manager, declarations or manifests; the root reports its directory as `.`.
TEST(AnalyzeProject, LoneScriptIsAnApplicationWithoutManager) {
  const Project p = analyze({{"app.py", "print(1)\n"}});
  EXPECT_EQ(p.dir, ".");
  EXPECT_TRUE(p.is_application);
  ASSERT_TRUE(p.dependencies);
  EXPECT_EQ(p.dependencies->ecosystem, "python");
  EXPECT_FALSE(p.dependencies->package_manager);
  EXPECT_TRUE(p.dependencies->declared.empty());
  EXPECT_TRUE(p.dependencies->manifests.empty());
  EXPECT_TRUE(p.diagnostics.empty());
  EXPECT_TRUE(p.frameworks.empty());
}

// A workspace table without `[project]` is a library root and raises nothing. With `[project]` it
// is an application. Tool tables alone raise TS202. Unparsable TOML and a wrongly typed
// `dependencies` both take the TS201 branch.
TEST(AnalyzeProject, PyprojectShapes) {
  struct Case {
    std::string label;
    std::string pyproject;
    bool is_application;
    std::vector<std::string> diagnostics;
  };
  const std::vector<Case> cases = {
      {"workspace root", "[tool.uv.workspace]\nmembers = [\"packages/*\"]\n", false, {}},
      {"workspace root with project", "[project]\nname = \"x\"\n[tool.uv.workspace]\nmembers = []\n", true, {}},
      {"tool tables only",
       "[tool.black]\nline-length = 100\n",
       true,
       {"TS202@pyproject.toml: pyproject.toml has no [project] table (and is not a workspace root)"}},
      {"not TOML", "[project\n", true, {}},
      {"wrong type", "[project]\ndependencies = \"flask\"\n", true, {}},
  };
  for (const auto& c : cases) {
    const Project p = analyze({{"pyproject.toml", c.pyproject},
                               {"requirements.txt", "flask\n"},
                               {"app.py", "from flask import Flask\napp = Flask(__name__)\n"}});
    EXPECT_EQ(p.is_application, c.is_application) << c.label;
    // Chosen by label because these two cases share expectations that the plain message comparison
    // cannot express.
    if (c.label == "not TOML" || c.label == "wrong type") {
      // The reader's own wording follows the code; only the code, path and
      // that a pyproject that failed still means uv are fixed.
      ASSERT_EQ(p.diagnostics.size(), 1u) << c.label;
      EXPECT_EQ(p.diagnostics[0].code, "TS201");
      EXPECT_EQ(p.diagnostics[0].severity, "error");
      EXPECT_EQ(p.diagnostics[0].path, "pyproject.toml");
      EXPECT_TRUE(p.diagnostics[0].message.starts_with("pyproject.toml is not valid TOML: ")) << c.label;
      // A pyproject that failed to parse still selects uv, and only `requirements.txt` contributes
      // a dependency; the project has no name.
      EXPECT_EQ(p.dependencies->package_manager, "uv");
      ASSERT_EQ(p.dependencies->declared.size(), 1u);  // only the requirements file's
      EXPECT_EQ(p.dependencies->declared[0].source.path, "requirements.txt");
      EXPECT_FALSE(p.name);
    } else {
      EXPECT_EQ(messages(p), c.diagnostics) << c.label;
    }
  }
}

TEST(AnalyzeProject, UnreadablePyprojectIsReportedWithTheCap) {
  // The lone `\xe9` byte makes the file non-UTF-8, so it is omitted with TS801. The cap quoted is
  // 2097152 bytes, 2 × 1024 × 1024. The manager is still uv.
  const Project p = analyze({{"pyproject.toml", "[project]\nname = \"caf\xe9\"\n"}});
  EXPECT_EQ(messages(p), (std::vector<std::string>{"TS801@pyproject.toml: filesystem entry was omitted: pyproject.toml "
                                                   "is unreadable, non-UTF-8, or exceeds the 2097152-byte parse cap"}));
  EXPECT_EQ(p.dependencies->package_manager, "uv");
}

// TS300 needs a non-empty pyproject `dependencies` list together with a file named
// `requirements.txt`, which may be empty or sit in a subdirectory. `requirements-dev.txt` does not
// trigger it, and neither does an empty pyproject list.
TEST(AnalyzeProject, BothPyprojectAndRequirementsTxtDeclare) {
  struct Case {
    std::string dependencies;
    Files extra;
    bool raised;
  };
  const std::vector<Case> cases = {
      {"[\"flask\"]", {{"requirements.txt", ""}}, true},  // even an empty requirements.txt
      {"[]", {{"requirements.txt", "flask\n"}}, false},
      {"[\"flask\"]", {{"requirements-dev.txt", "pytest\n"}}, false},
      {"[\"flask\"]", {{"requirements/requirements.txt", "pytest\n"}}, true},
  };
  for (const auto& c : cases) {
    Files files = c.extra;
    files["pyproject.toml"] = "[project]\nname = \"a\"\ndependencies = " + c.dependencies + "\n";
    const Project p = analyze(files);
    const auto all = messages(p);
    const bool raised = std::find(all.begin(), all.end(),
                                  "TS300@.: both pyproject.toml and requirements.txt declare dependencies at the same "
                                  "root") != all.end();
    // Each case has one extra file, so the first key names it in a failure message.
    EXPECT_EQ(raised, c.raised) << c.dependencies << " with " << c.extra.begin()->first;
  }
}

// The expected precedence: a `[tool.poetry]` table beats any backend. Poetry and pdm backends, or
// a `[tool.pdm]` table even with setuptools, name their tools. A Pipfile wins over a plain
// pyproject. Hatchling, an unparsable pyproject and inline scripts mean uv, requirements files
// alone mean pip, and no declarations mean no manager.
TEST(AnalyzeProject, PackageManagerInference) {
  struct Case {
    std::string label;
    Files files;
    std::optional<std::string> manager;
  };
  const std::vector<Case> cases = {
      {"poetry table beats another backend",
       {{"pyproject.toml", "[build-system]\nbuild-backend = \"hatchling.build\"\n[tool.poetry]\nname = \"p\"\n"}},
       "poetry"},
      {"poetry-core backend alone",
       {{"pyproject.toml", "[project]\nname = \"p\"\n[build-system]\nbuild-backend = \"poetry.core.masonry.api\"\n"}},
       "poetry"},
      {"pdm backend alone", {{"pyproject.toml", "[project]\n[build-system]\nbuild-backend = \"pdm.backend\"\n"}}, "pdm"},
      {"pdm table without backend", {{"pyproject.toml", "[project]\n[tool.pdm]\ndistribution = true\n"}}, "pdm"},
      {"pdm table with setuptools backend",
       {{"pyproject.toml", "[project]\n[tool.pdm]\n[build-system]\nbuild-backend = \"setuptools.build_meta\"\n"}},
       "pdm"},
      {"hatchling", {{"pyproject.toml", "[project]\n[build-system]\nbuild-backend = \"hatchling.build\"\n"}}, "uv"},
      {"Pipfile before pyproject", {{"pyproject.toml", "[project]\n"}, {"Pipfile", "[packages]\nflask = \"*\"\n"}}, "pipenv"},
      {"unparsable pyproject", {{"pyproject.toml", "= nope"}, {"requirements.txt", "flask\n"}}, "uv"},
      {"inline script", {{"tool.py", "# /// script\n# dependencies = [\"rich\"]\n# ///\n"}}, "uv"},
      {"requirements only", {{"requirements-dev.txt", "pytest\n"}, {"main.py", ""}}, "pip"},
      {"nothing declared", {{"main.py", ""}}, std::nullopt},
  };
  for (const auto& c : cases) {
    const Project p = analyze(c.files);
    EXPECT_EQ(p.dependencies->package_manager, c.manager) << c.label;
    // TS306 must name the detected manager at `.`. For the no-manager case `value_or` builds a
    // `()` message, which must not be found either.
    const bool ts306 = std::any_of(p.diagnostics.begin(), p.diagnostics.end(), [&](const model::Diagnostic& d) {
      return d.code == "TS306" && d.message == "non-uv package manager detected (" + c.manager.value_or("") + ")" &&
             d.path == ".";
    });
    // Only poetry, pdm and pipenv count as non-uv here; pip, uv and no manager must raise no
    // TS306.
    const bool expected = c.manager == "poetry" || c.manager == "pdm" || c.manager == "pipenv";
    EXPECT_EQ(ts306, expected) << c.label;
  }
}

// Each contradicting pin value gets its own TS700, `.python-version` ones first. A `v` prefix and
// a pre-release are accepted. `pypy3.10` and `system` raise nothing. An unparsable or empty
// `requires-python` checks nothing but is still kept verbatim.
TEST(AnalyzeProject, PinsAgainstRequiresPython) {
  struct Case {
    std::string requires_python;
    Files pins;
    std::vector<std::string> diagnostics;
  };
  const std::vector<Case> cases = {
      {">=3.11",
       {{".python-version", "3.9\n"}},
       {"TS700@.: contradictory Python version pins: .python-version pins 3.9 but requires-python is >=3.11"}},
      {">=3.11", {{".python-version", "v3.12\n"}}, {}},
      {">=3.11", {{".python-version", "3.13.0rc1\n"}}, {}},  // a pre-release interpreter still satisfies
      {">=3.11", {{".python-version", "pypy3.10\nsystem\n"}}, {}},
      {">=3.11",
       {{".tool-versions", "python 3.12.1 3.10.4\n"}, {".python-version", "3.8 3.11\n"}},
       {"TS700@.: contradictory Python version pins: .python-version pins 3.8 but requires-python is >=3.11",
        "TS700@.: contradictory Python version pins: .tool-versions pins 3.10.4 but requires-python is >=3.11"}},
      {"not a specifier", {{".python-version", "2.7\n"}}, {}},
      {"", {{".python-version", "2.7\n"}}, {}},  // the empty set admits everything
  };
  for (const auto& c : cases) {
    Files files = c.pins;
    files["pyproject.toml"] = "[project]\nname = \"a\"\nrequires-python = \"" + c.requires_python + "\"\n";
    const Project p = analyze(files);
    EXPECT_EQ(messages(p), c.diagnostics) << c.requires_python << " / " << c.pins.begin()->second;
    EXPECT_EQ(p.requires_python, c.requires_python);
  }
}

// Without a pyproject, `requires_python` comes from `a.py`'s `>=3.10`, not `b.py`'s; with one,
// pyproject wins. The name falls back to `[tool.poetry]` and is dropped when it is not a string.
TEST(AnalyzeProject, RequiresPythonAndNameSources) {
  const Files scripts = {
      {"a.py", "# /// script\n# requires-python = \">=3.10\"\n# dependencies = [\"rich\"]\n# ///\n"},
      {"b.py", "# /// script\n# requires-python = \">=3.12\"\n# ///\n"},
  };
  Project p = analyze(scripts);
  EXPECT_EQ(p.requires_python, ">=3.10");
  EXPECT_FALSE(p.name);

  Files both = scripts;
  both["pyproject.toml"] = "[project]\nname = \"proj\"\nrequires-python = \">=3.9\"\n";
  p = analyze(both);
  EXPECT_EQ(p.requires_python, ">=3.9");
  EXPECT_EQ(p.name, "proj");

  p = analyze({{"pyproject.toml", "[tool.poetry]\nname = \"poetic\"\n"}});
  EXPECT_EQ(p.name, "poetic");
  p = analyze({{"pyproject.toml", "[tool.poetry]\nname = 3\n"}});
  EXPECT_FALSE(p.name);
}

TEST(AnalyzeProject, DependenciesSortedByNameThenSourceWithEveryManifest) {
  // Covers every manifest kind in one subdirectory: pyproject with a dependency group,
  // requirements with an include, Pipfile, `setup.py`, an inline script and a Flask entry module.
  const Project p = analyze(
      {{"svc/pyproject.toml", "[project]\nname = \"svc\"\ndependencies = [\"Flask>=2\", \"zope.interface\"]\n"
                              "[dependency-groups]\ndev = [\"pytest\"]\n"},
       {"svc/requirements.txt", "-r requirements-dev.txt\nflask\n"},
       {"svc/requirements-dev.txt", "pytest\nblack\n"},
       {"svc/Pipfile", "[packages]\nFlask = \"*\"\n[dev-packages]\nblack = \"*\"\n"},
       {"svc/setup.py", "setup(install_requires=['Django>=4', \"flask\"])\n"},
       {"svc/tool.py", "# /// script\n# dependencies = [\"requests\"]\n# ///\n"},
       {"svc/wsgi.py", "import flask\napplication = flask.Flask(__name__)\n"}},
      "svc");
  std::vector<std::string> got;
  for (const auto& d : p.dependencies->declared) got.push_back(d.name + " " + d.source.path + " " + d.group);
  // Names are normalised (`Flask` to `flask`, `zope.interface` to `zope-interface`) and sorted by
  // name, then source path. Groups are `dev` for Pipfile dev-packages and `group:dev` for
  // pyproject groups. `setup.py` contributes no declared rows.
  EXPECT_EQ(got, (std::vector<std::string>{
                     "black svc/Pipfile dev",
                     "black svc/requirements-dev.txt group:svc/requirements-dev.txt",
                     "flask svc/Pipfile project",
                     "flask svc/pyproject.toml project",
                     "flask svc/requirements.txt project",
                     "pytest svc/pyproject.toml group:dev",
                     "pytest svc/requirements-dev.txt group:svc/requirements-dev.txt",
                     "requests svc/tool.py project",
                     "zope-interface svc/pyproject.toml project",
                 }));
  std::vector<std::string> manifests;
  for (const auto& m : p.dependencies->manifests) manifests.push_back(m.path + ":" + m.kind);
  EXPECT_EQ(manifests, (std::vector<std::string>{"svc/Pipfile:pipfile", "svc/pyproject.toml:pyproject",
                                                 "svc/requirements-dev.txt:requirements",
                                                 "svc/requirements.txt:requirements", "svc/setup.py:setup-py",
                                                 "svc/tool.py:inline-script"}));
  // Flask from the manifests; the setup.py mention of Django is evidence only.
  EXPECT_EQ(p.frameworks, (std::vector<std::string>{"flask"}));
  std::vector<std::string> evidence;
  for (const auto& e : p.evidence) evidence.push_back(e.path + " " + e.kind + " " + e.detail);
  // Evidence keeps each manifest's original spelling and specifier, such as `Flask>=2`, while
  // `setup.py` names only appear as string-scan mentions.
  EXPECT_EQ(evidence, (std::vector<std::string>{
                          "svc/Pipfile dependency-declared Flask in `project`",
                          "svc/pyproject.toml dependency-declared Flask>=2 in `project`",
                          "svc/requirements.txt dependency-declared flask in `project`",
                          "svc/setup.py marker-file setup.py mentions django (string scan; not executed)",
                          "svc/setup.py marker-file setup.py mentions flask (string scan; not executed)",
                      }));
  // TS300 comes from pyproject and `requirements.txt` sharing `svc`, and the Pipfile makes the
  // manager pipenv, hence TS306.
  EXPECT_EQ(messages(p), (std::vector<std::string>{
                             "TS300@svc: both pyproject.toml and requirements.txt declare dependencies at the same root",
                             "TS306@svc: non-uv package manager detected (pipenv)"}));
}

TEST(AnalyzeProject, SeveralFrameworksAreNamedTogether) {
  // All three frameworks are listed sorted. A single deploy target with medium confidence is still
  // produced.
  const Project p = analyze({{"requirements.txt", "flask\nfastapi\ndjango\n"}});
  EXPECT_EQ(p.frameworks, (std::vector<std::string>{"django", "fastapi", "flask"}));
  ASSERT_EQ(p.deploy_targets.size(), 1u);
  EXPECT_EQ(p.deploy_targets[0].confidence, "medium");
  // TS101 lists them together. Django and Flask each get a TS506 because no entrypoint exists
  // among these files, while FastAPI gets none here.
  EXPECT_EQ(messages(p),
            (std::vector<std::string>{
                "TS101@.: multiple primary technologies detected in one application: django, fastapi, flask",
                "TS506@.: Django application found but its entrypoint could not be resolved: no "
                "DJANGO_SETTINGS_MODULE default in manage.py or in the wsgi.py or asgi.py of a package",
                "TS506@.: Flask application found but its entrypoint could not be resolved: no Flask instance or "
                "create_app/make_app factory callable without arguments in wsgi.py, app.py, the other top-level "
                "modules, or the __init__.py, app.py or wsgi.py of a top-level package (also under src/)"}));
}

}  // namespace
}  // namespace tessan::ecosystems::python
