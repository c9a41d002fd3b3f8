// Searching a project for its app: the conventional files, the top-level
// packages under both import roots, re-exports, factories, module names and
// import roots, evidence and diagnostics.
#include <gtest/gtest.h>

#include "ecosystems/python/frameworks/fastapi/entrypoint.h"
#include "inventory.h"

namespace tessan::ecosystems::python::frameworks::fastapi {
namespace {

using testing::Files;
using testing::inventory;
using Texts = std::vector<std::string>;

// The smallest module that binds `app` to a FastAPI instance.
constexpr const char* kApp = "from fastapi import FastAPI\napp = FastAPI()\n";
// A module that uses APIRouter but binds no app, used to check router_seen and fastapi_seen.
constexpr const char* kRouter = "from fastapi import APIRouter\nrouter = APIRouter()\n";

// Flattens evidence to kind|path|detail so that a whole list, order included, compares in one
// assertion.
Texts described(const std::vector<model::Evidence>& evidence) {
  Texts out;
  for (const auto& e : evidence) out.push_back(e.kind + "|" + e.path + "|" + e.detail);
  return out;
}

// Flattens diagnostics to code@path, writing "-" where a diagnostic has no path.
Texts codes(const std::vector<model::Diagnostic>& diagnostics) {
  Texts out;
  for (const auto& d : diagnostics) out.push_back(d.code + "@" + d.path.value_or("-"));
  return out;
}

// One search row. dir is the project directory within the inventory, and found must equal
// summary() of the result.
struct SearchCase {
  const char* label;
  Files files;
  std::string dir;
  // "path module:attribute root origin factory", or "" for no app
  std::string found;
  // An empty evidence list means the row skips the evidence check. Diagnostics are always
  // compared, and empty means none are expected.
  Texts evidence = {};     // the resolution's
  Texts diagnostics = {};  // the resolution's
};

// The origin is printed as the integer value of the enum, and the word " factory" is appended only
// when the resolution calls a factory.
std::string summary(const std::optional<Resolution>& r) {
  if (!r) return "";
  return r->path + " " + r->module + ":" + r->attribute + " " + r->import_root + " " +
         std::to_string(int(r->origin)) + (r->is_factory ? " factory" : "");
}

// Within one module `app` wins over `api`, and `api` wins over the rest. Otherwise the byte-wise
// smallest name wins: `Beta` (0x42) beats `beta` (0x62). Every other binding, repeats included,
// becomes a runner-up. Re-exports are followed one level, relative or into the own package. An
// absolute import of another top-level module is not followed.
TEST(ResolveProject, FindsTheAppWhereTheRulesSay) {
  const std::vector<SearchCase> cases = {
      {"conventional main.py",
       {{"main.py", kApp}},
       "",
       "main.py main:app . 3",
       {"app-instance|main.py|`app` bound at module level"}},
      {"app chosen over api, api is a runner-up",
       {{"app.py", "from fastapi import FastAPI\napi = FastAPI()\napp = FastAPI()\n"}},
       "",
       "app.py app:app . 3",
       {"app-instance|app.py|`app` bound at module level",
        "runner-up-candidate|app.py|`api` also bound to a FastAPI instance"}},
      {"api over other names",
       {{"api.py", "import fastapi as fa\nserver = fa.FastAPI()\napi = fa.FastAPI()\n"}},
       "",
       "api.py api:api . 3",
       {"app-instance|api.py|`api` bound at module level",
        "runner-up-candidate|api.py|`server` also bound to a FastAPI instance"}},
      {"byte-wise smallest name, repeated runner-ups kept",
       {{"main.py",
         "from fastapi import FastAPI\nzeta = FastAPI()\nBeta = FastAPI()\nzeta = FastAPI()\nbeta = FastAPI()\n"}},
       "",
       "main.py main:Beta . 3",
       {"app-instance|main.py|`Beta` bound at module level",
        "runner-up-candidate|main.py|`zeta` also bound to a FastAPI instance",
        "runner-up-candidate|main.py|`zeta` also bound to a FastAPI instance",
        "runner-up-candidate|main.py|`beta` also bound to a FastAPI instance"}},
      {"factory by annotation",
       {{"main.py", "from fastapi import FastAPI\ndef create_app() -> FastAPI:\n    return make()\n"}},
       "",
       "main.py main:create_app . 3 factory",
       {"factory-function|main.py|`create_app` bound at module level"},
       {"TS112@main.py"}},
      {"an instance from the factory wins over the factory",
       {{"main.py", "from fastapi import FastAPI\napp = create_app()\ndef create_app():\n    return FastAPI()\n"}},
       "",
       "main.py main:app . 3",
       {"app-instance|main.py|`app` bound at module level"}},
      {"app/main.py in a package",
       {{"app/__init__.py", ""}, {"app/main.py", kApp}},
       "",
       "app/main.py app.main:app . 3"},
      {"app/main.py without a package",
       {{"app/main.py", kApp}},
       "",
       "app/main.py main:app app 3"},
      {"first readable conventional file decides; the search goes on",
       {{"main.py", "print('hello')\n"}, {"app.py", kApp}},
       "",
       "app.py app:app . 4",
       {"app-instance|app.py|`app` bound at module level"},
       {"TS111@app.py"}},
      {"a nested project",
       {{"services/api/app/__init__.py", ""}, {"services/api/app/main.py", kApp}, {"main.py", kApp}},
       "services/api",
       "services/api/app/main.py app.main:app services/api 3"},
      {"packages in byte order, each one's files in order; the others are runners-up",
       {{"pkg/__init__.py", kApp}, {"pkg/main.py", kApp}, {"other/__init__.py", kApp}},
       "",
       "other/__init__.py other:app . 4",
       {"app-instance|other/__init__.py|`app` bound at module level",
        "runner-up-candidate|pkg/main.py|`pkg.main:app` (instance in a conventional module) comes after `other:app` "
        "in search order",
        "runner-up-candidate|pkg/__init__.py|`pkg:app` (instance in a conventional module) comes after `other:app` "
        "in search order"},
       {"TS111@other/__init__.py"}},
      {"a package's main.py before its __init__.py",
       {{"pkg/__init__.py", kApp}, {"pkg/main.py", kApp}},
       "",
       "pkg/main.py pkg.main:app . 4",
       {},
       {"TS111@pkg/main.py"}},
      {"packages under src, after those of the project",
       {{"src/svc/__init__.py", ""}, {"src/svc/main.py", kApp}},
       "",
       "src/svc/main.py svc.main:app src 4",
       {"app-instance|src/svc/main.py|`app` bound at module level"},
       {"TS111@src/svc/main.py"}},
      {"src itself a package",
       {{"src/__init__.py", ""}, {"src/svc/__init__.py", ""}, {"src/svc/main.py", kApp}},
       "",
       "src/svc/main.py src.svc.main:app . 4",
       {},
       {"TS111@src/svc/main.py"}},
      {"relative re-export",
       {{"pkg/__init__.py", "from .server import app\n"}, {"pkg/server.py", kApp}},
       "",
       "pkg/__init__.py pkg:app . 4",
       {"app-instance|pkg/__init__.py|re-exported from pkg/server.py"},
       {"TS111@pkg/__init__.py"}},
      {"relative re-export under an alias, in a nested project",
       {{"svc/pkg/__init__.py", "from .web.server import app as application\n"},
        {"svc/pkg/web/server.py", kApp}},
       "svc",
       "svc/pkg/__init__.py pkg:application svc 4",
       {"app-instance|svc/pkg/__init__.py|re-exported from svc/pkg/web/server.py"},
       {"TS111@svc/pkg/__init__.py"}},
      {"absolute re-export into the own package",
       {{"pkg/__init__.py", "from pkg.server import app\n"}, {"pkg/server.py", kApp}},
       "",
       "pkg/__init__.py pkg:app . 4",
       {"app-instance|pkg/__init__.py|re-exported from pkg/server.py"},
       {"TS111@pkg/__init__.py"}},
      {"absolute re-export under src",
       {{"src/pkg/__init__.py", "from pkg.server import app\n"}, {"src/pkg/server.py", kApp}},
       "",
       "src/pkg/__init__.py pkg:app src 4",
       {"app-instance|src/pkg/__init__.py|re-exported from src/pkg/server.py"},
       {"TS111@src/pkg/__init__.py"}},
      {"absolute import of a sibling module is passed over; the sibling is a top-level module of its own",
       {{"pkg/__init__.py", "from server import app\n"}, {"server.py", kApp}},
       "",
       "server.py server:app . 4",
       {"app-instance|server.py|`app` bound at module level"},
       {"TS111@server.py"}},
      {"absolute import of a package with a common prefix is passed over",
       {{"pkg/__init__.py", "from pkgx.server import app\n"}, {"pkgx/server.py", kApp}},
       "",
       ""},
      {"only one level of re-export",
       {{"pkg/__init__.py", "from .a import app\n"}, {"pkg/a.py", "from .b import app\n"}, {"pkg/b.py", kApp}},
       "",
       ""},
      {"circular re-export ends",
       {{"pkg/__init__.py", "from .a import app\n"}, {"pkg/a.py", "from pkg import app\n"}},
       "",
       ""},
      {"a re-exported factory is no instance; the package's own factory is used",
       {{"pkg/__init__.py",
         "from fastapi import FastAPI\nfrom .a import make\ndef build() -> FastAPI:\n    ...\n"},
        {"pkg/a.py", "from fastapi import FastAPI\ndef make() -> FastAPI:\n    ...\n"}},
       "",
       "pkg/__init__.py pkg:build . 4 factory",
       {"factory-function|pkg/__init__.py|`build` bound at module level"},
       {"TS112@pkg/__init__.py", "TS111@pkg/__init__.py"}},
      {"an app only under if is a candidate of the lowest rank",
       {{"main.py", "from fastapi import FastAPI\nif DEBUG:\n    app = FastAPI()\n"}},
       "",
       "main.py main:app . 3",
       {"app-instance|main.py|`app` bound in only some branches at module level"}},
      {"nothing to read", {{"README.md", "x"}}, "", ""},
  };
  // Each row gets a fresh inventory. Rows that expect no app stop after the summary check.
  for (const auto& c : cases) {
    const auto files = inventory(c.files);
    const SearchOutcome outcome = resolve_project(*files, c.dir);
    EXPECT_EQ(summary(outcome.resolution), c.found) << c.label;
    if (!outcome.resolution) continue;
    // No row that finds an app expects router_seen, because router use is reported only when no
    // app turns up, as the next test shows.
    EXPECT_FALSE(outcome.router_seen) << c.label;
    if (!c.evidence.empty()) {
      EXPECT_EQ(described(outcome.resolution->evidence), c.evidence) << c.label;
    }
    EXPECT_EQ(codes(outcome.resolution->diagnostics), c.diagnostics) << c.label;
  }
}

// main.py binds only a router, so it yields nothing and the search reaches app/main.py with
// Origin::search. The project-level evidence notes that production discovery would have stopped at
// main.py.
TEST(ResolveProject, ProjectLevelEvidenceAndFlags) {
  const auto files = inventory({{"main.py", kRouter}, {"app/main.py", kApp}});
  const SearchOutcome outcome = resolve_project(*files, "");
  ASSERT_TRUE(outcome.resolution);
  EXPECT_EQ(outcome.resolution->path, "app/main.py");
  EXPECT_EQ(outcome.resolution->origin, Origin::search);
  EXPECT_EQ(described(outcome.evidence),
            Texts{"filename-convention|main.py|conventional entry file exists but binds no app object; production "
                  "discovery would stop here"});
  EXPECT_FALSE(outcome.router_seen);  // an app was found
  EXPECT_TRUE(outcome.fastapi_seen);

  // With only the router module there is no resolution, but both router_seen and fastapi_seen are
  // set.
  const auto routers = inventory({{"main.py", kRouter}});
  const SearchOutcome none = resolve_project(*routers, "");
  EXPECT_FALSE(none.resolution);
  EXPECT_TRUE(none.router_seen);
  EXPECT_TRUE(none.fastapi_seen);
}

// main.py has seven errors, one plus six, and pkg/__init__.py has one, while pkg/app.py is clean
// and is the one resolved. The syntax errors are project-level diagnostics, not the resolution's.
TEST(ResolveProject, SyntaxErrorsOfEveryModuleReadAreReported) {
  std::string broken = "x = = 1\n";
  for (int i = 0; i < 6; ++i) broken += "y = = 2\n";
  // Every candidate is read once.
  const auto files = inventory({{"main.py", broken}, {"pkg/__init__.py", "def (:\n"}, {"pkg/app.py", kApp}});
  const SearchOutcome outcome = resolve_project(*files, "");
  ASSERT_TRUE(outcome.resolution);
  EXPECT_EQ(outcome.resolution->path, "pkg/app.py");
  // The first five errors of main.py, and pkg/__init__.py's: the other
  // candidates are read for the ranking.
  Texts expected(5, "TS200@main.py");
  expected.push_back("TS200@pkg/__init__.py");
  EXPECT_EQ(codes(outcome.diagnostics), expected);
  // Each syntax diagnostic must carry a span, severity "error" and the fixed message prefix.
  for (const auto& d : outcome.diagnostics) {
    ASSERT_TRUE(d.span);
    EXPECT_EQ(d.severity, "error");
    EXPECT_TRUE(d.message.starts_with("Python syntax error: "));
  }
}

TEST(ResolveProject, HintedScriptsComeLastAndAreRequested) {
  // With discovery on, a hinted script without content is requested, and a
  // supplied one is searched after the conventions and packages.
  const auto pending = inventory({{"main.py", std::nullopt}, {"tools/serve.py", std::nullopt}}, {"*.py"});
  pending->enable_script_discovery();
  EXPECT_FALSE(resolve_project(*pending, "").resolution);
  Texts requested;
  for (const auto& r : pending->requests()) requested.push_back(r.path + "|" + r.reason);
  // Both unsupplied scripts are requested in path order, with the same reason.
  EXPECT_EQ(requested, (Texts{"main.py|script discovery hint", "tools/serve.py|script discovery hint"}));

  // svc/main.py binds nothing, and svc/__init__.py lies at the project level of svc, so it names
  // no module. svc/tools has no __init__.py, so serve.py becomes module `serve` under import root
  // svc/tools.
  const auto supplied =
      inventory({{"svc/main.py", "x = 1\n"}, {"svc/tools/serve.py", kApp}, {"svc/__init__.py", kApp}}, {"serve.py", "*.py"});
  supplied->enable_script_discovery();
  const SearchOutcome outcome = resolve_project(*supplied, "svc");
  EXPECT_EQ(summary(outcome.resolution), "svc/tools/serve.py serve:app svc/tools 4");

  // A project-level `__init__.py` names no importable module.
  const auto init_only = inventory({{"__init__.py", kApp}}, {"*.py"});
  init_only->enable_script_discovery();
  EXPECT_FALSE(resolve_project(*init_only, "").resolution);
}

// pkg/server.py is listed without content. The relative re-export makes it the only file
// requested, and nothing resolves until it is supplied.
TEST(ResolveProject, ReexportSourcesAreAllowedForUpload) {
  const auto files = inventory({{"pkg/__init__.py", "from .server import app\n"}, {"pkg/server.py", std::nullopt}});
  EXPECT_FALSE(resolve_project(*files, "").resolution);
  Texts requested;
  for (const auto& r : files->requests()) requested.push_back(r.path);
  EXPECT_EQ(requested, Texts{"pkg/server.py"});
}

// The module name grows only through directories that hold __init__.py. a/b/c has none, so its
// m.py is module `m` under root a/b/c, while a/b/m.py becomes a.b.m under ".". With dir "p", x is
// a package, giving `x` with root p. A project-level __init__.py gets an empty module name.
TEST(ModuleLocation, GrowsThroughPackagesOnly) {
  const auto files = inventory({{"a/__init__.py", ""},
                                {"a/b/__init__.py", ""},
                                {"a/b/c/m.py", ""},
                                {"a/b/d/__init__.py", ""},
                                {"p/x/__init__.py", ""}});
  struct Row {
    std::string dir, relative, module, root;
  };
  for (const Row& row : std::vector<Row>{
           {"", "a/b/m.py", "a.b.m", "."},
           {"", "a/b/c/m.py", "m", "a/b/c"},
           {"", "a/b/d/__init__.py", "a.b.d", "."},
           {"", "m.py", "m", "."},
           {"p", "x/__init__.py", "x", "p"},
           {"p", "x/y/m.py", "m", "p/x/y"},
           {"", "__init__.py", "", ""},
       }) {
    const ModuleLocation location = module_location(*files, row.dir, row.relative);
    EXPECT_EQ(location.module, row.module) << row.relative;
    // The import root is checked only when a module name was produced.
    if (!row.module.empty()) {
      EXPECT_EQ(location.import_root, row.root) << row.relative;
    }
  }
}

}  // namespace
}  // namespace tessan::ecosystems::python::frameworks::fastapi
