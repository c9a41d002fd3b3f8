// The FastAPI detector's deploy target: which entrypoint source wins, the
// confidence rule, the no-app diagnostics, and what an inventory is asked to
// upload.
#include <gtest/gtest.h>

#include "ecosystems/python/frameworks/fastapi/deploy_target.h"
#include "ecosystems/python/frameworks/fastapi/detect.h"
#include "ecosystems/python/manifest.h"
#include "inventory.h"
#include "support/disk_files.h"

namespace tessan::ecosystems::python::frameworks::fastapi {
namespace {

using testing::Files;
using testing::inventory;
using Texts = std::vector<std::string>;

// The smallest module that binds app to a FastAPI instance, shared by most cases.
constexpr const char* kApp = "from fastapi import FastAPI\napp = FastAPI()\n";

// An empty group stands for no FastAPI dependency. Otherwise, one requirement is declared in that
// group, attributed to pyproject.toml.
std::vector<model::DeclaredDep> fastapi_in(const std::string& group) {
  if (group.empty()) return {};
  return {*manifest::declared("fastapi>=0.110", group, "pyproject.toml")};
}

// A pyproject that has only `[tool.fastapi] entrypoint` set.
manifest::PyProject with_tool_entrypoint(const std::string& entrypoint) {
  manifest::PyProject pyproject;
  pyproject.tool.emplace();
  pyproject.tool->fastapi = manifest::FastapiTable{entrypoint};
  return pyproject;
}

// group is "project" for the main dependencies; "optional:web" is the case the tests expect to
// give TS301 and TS307 with reduced confidence. hint is the caller's entrypoint, tool the table's
// entrypoint, and dir the project directory, where "" means the root.
struct Project {
  Files files;
  std::string group = "project";  // "" for no FastAPI dependency
  std::optional<std::string> hint = std::nullopt;
  std::optional<std::string> tool = std::nullopt;
  std::string dir = "";
};

// The pyproject is a local whose address goes into the Context, so it lives only for this call. An
// empty dir gives "." as the app directory.
DetectorResult run(const fileset::FileSet& files, const Project& s) {
  const std::vector<model::DeclaredDep> deps = fastapi_in(s.group);
  const manifest::PyProject pyproject = s.tool ? with_tool_entrypoint(*s.tool) : manifest::PyProject{};
  return fastapi::detect(Context{.setup_py = std::nullopt,
                        .file_set = files,
                        .dir = s.dir,
                        .app_dir = s.dir.empty() ? "." : s.dir,
                        .dependencies = DependencyLookup(deps),
                        .package_manager = "uv",
                        .pyproject = &pyproject,
                        .entrypoint = s.hint,
                        .declared = {}});
}

Texts codes(const std::vector<model::Diagnostic>& diagnostics) {
  Texts out;
  for (const auto& d : diagnostics) out.push_back(d.code);
  return out;
}

// entrypoint is written as "module:attribute source" plus " factory" if it is one. An empty
// confidence means no deploy target is expected.
struct TargetCase {
  const char* label;
  Project setup;
  std::string entrypoint;  // "module:attribute source factory?" or "" for none
  std::string confidence;
  Texts target_codes = {};
  Texts result_codes = {};
};

// In each case, the target's diagnostics and the detector's own diagnostics are listed separately.
// A declared app found by convention is high. Finding it only by search, or finding a factory,
// gives medium. Having both, off the install path, gives low, and with no dependency it is always
// low. A valid hint wins over the tool table. A failed hint falls back to the table with TS504.
// When both fail, the search decides and both TS503 failures are kept. A router-only module puts
// TS113 on the target and TS104 on the result, and without a dependency it gives only TS104.
TEST(FastapiDeployTarget, SourcesAndConfidence) {
  const std::vector<TargetCase> cases = {
      {"convention, declared on the install path", {{{"main.py", kApp}}}, "main:app inferred", "high"},
      {"search only", {{{"pkg/__init__.py", ""}, {"pkg/main.py", kApp}}}, "pkg.main:app inferred", "medium",
       {"TS111"}},
      {"factory by convention",
       {{{"main.py", "from fastapi import FastAPI\ndef make() -> FastAPI: ...\n"}}},
       "main:make inferred factory",
       "medium",
       {"TS112"}},
      {"factory found by search, off the install path",
       {{{"x/__init__.py", "from fastapi import FastAPI\ndef make() -> FastAPI: ...\n"}}, "optional:web"},
       "x:make inferred factory",
       "low",
       {"TS112", "TS111"},
       {"TS301", "TS307"}},
      {"off the install path only", {{{"main.py", kApp}}, "optional:web"}, "main:app inferred", "medium", {},
       {"TS301", "TS307"}},
      {"no dependency: low whatever the source", {{{"main.py", kApp}}, ""}, "main:app inferred", "low"},
      {"hint validated: tool table ignored",
       {{{"main.py", kApp}, {"serve.py", kApp}}, "project", "serve:app", "main:app"},
       "serve:app hint",
       "high"},
      {"hint factory from the search's second penalty spared",
       {{{"deep/x.py", "from fastapi import FastAPI\ndef make() -> FastAPI: ...\n"}}, "project", "deep.x:make"},
       "deep.x:make hint factory",
       "medium"},
      {"failed hint falls back to the tool table",
       {{{"main.py", kApp}, {"serve.py", kApp}}, "project", "serve:nope", "main:app"},
       "main:app tool-fastapi",
       "high",
       {},
       {"TS504"}},
      {"both fail: the search decides, failures kept",
       {{{"main.py", kApp}}, "project", "nope:app", "main"},
       "main:app inferred",
       "high",
       {},
       {"TS503", "TS503"}},
      {"no app, declared", {{{"main.py", "x = 1\n"}}}, "", "medium", {"TS103"}},
      {"no app, off the install path", {{{"README", "x"}}, "optional:web"}, "", "low", {"TS103"}, {"TS301", "TS307"}},
      {"router only: a warning, not an error", {{{"main.py", "from fastapi import APIRouter\n"}}}, "", "medium",
       {"TS113"}, {"TS104"}},
      {"factory that needs arguments: never offered, a warning",
       {{{"main.py", "from fastapi import FastAPI\ndef create_app(settings):\n    return FastAPI()\n"}}}, "", "medium",
       {"TS113"}},
      {"app bound only in some branches: offered with less confidence",
       {{{"main.py", "from fastapi import FastAPI\nif DEBUG:\n    app = FastAPI()\n"}}}, "main:app inferred",
       "medium", {"TS114"}},
      {"router only without a dependency: no target", {{{"main.py", "from fastapi import APIRouter\n"}}, ""}, "", "",
       {}, {"TS104"}},
      {"nested project", {{{"svc/app.py", kApp}, {"app.py", "x = 1\n"}}, "project", {}, {}, "svc"}, "app:app inferred",
       "high"},
  };
  for (const auto& c : cases) {
    // A disk tree and an inventory with every content supplied give the
    // same answer, with or without a FastAPI dependency.
    const testing::DiskFiles disk(c.setup.files);
    const auto supplied = inventory(c.setup.files);
    // The cast gives both pointers one type, so the braced list can be iterated. Every case runs
    // once on disk and once on a fully supplied inventory.
    for (const fileset::FileSet* files : {&disk.files(), static_cast<const fileset::FileSet*>(supplied.get())}) {
      const std::string label = std::string(c.label) + (files->is_virtual() ? " (inventory)" : " (disk)");
      const DetectorResult result = run(*files, c.setup);
      Texts result_codes = codes(result.diagnostics);
      EXPECT_EQ(result_codes, c.result_codes) << label;
      // Empty confidence means no target is expected, so the entrypoint checks are skipped.
      if (c.confidence.empty()) {
        EXPECT_TRUE(result.deploy_targets.empty()) << label;
        continue;
      }
      ASSERT_EQ(result.deploy_targets.size(), 1u) << label;
      const DeployTarget& target = result.deploy_targets[0];
      EXPECT_EQ(target.framework, "fastapi");
      EXPECT_EQ(target.confidence, c.confidence) << label;
      EXPECT_EQ(codes(target.diagnostics), c.target_codes) << label;
      std::string got;
      if (target.entrypoint) {
        const auto& e = *target.entrypoint;
        EXPECT_EQ(e.kind, "asgi");
        EXPECT_EQ(e.as_string, e.module + ":" + e.attribute);
        got = e.as_string + " " + e.source + (e.is_factory ? " factory" : "");
      }
      EXPECT_EQ(got, c.entrypoint) << label;
      // Evidence is present exactly when an entrypoint is offered.
      EXPECT_EQ(target.evidence.empty(), !target.entrypoint) << label;
    }
  }
}

TEST(FastapiDeployTarget, InventoryWithoutDependencyRequestsTheConventionalCandidates) {
  // As a disk search opens them: a project whose manifest does not parse,
  // or that has none, still has its app found.
  // By convention alone: hints (here on, as another project may have turned
  // them on) add no candidates to a project that does not declare FastAPI.
  const Project bare{{{"main.py", std::nullopt}, {"app.py", std::nullopt}, {"lib/x.py", std::nullopt}}, ""};
  // None of the files are given contents. Only the conventional names app.py and main.py are
  // requested, with the script discovery reason and sorted by path. lib/x.py is never asked for,
  // and no target appears because nothing was read.
  const auto files = inventory(bare.files, {"*.py"});
  files->enable_script_discovery();
  const DetectorResult result = run(*files, bare);
  EXPECT_TRUE(result.deploy_targets.empty());
  Texts requested;
  for (const auto& r : files->requests()) requested.push_back(r.path + "|" + r.reason);
  EXPECT_EQ(requested, (Texts{"app.py|script discovery hint", "main.py|script discovery hint"}));

  // With no dependency, a hint whose file is supplied is still offered, but only with low
  // confidence.
  const Project named{{{"main.py", kApp}}, "", "main:app"};
  const auto again = inventory(named.files);
  const DetectorResult found = run(*again, named);
  ASSERT_EQ(found.deploy_targets.size(), 1u);
  EXPECT_EQ(found.deploy_targets[0].confidence, "low");
  EXPECT_EQ(found.deploy_targets[0].entrypoint->source, "hint");
}

// Without calling enable_script_discovery, a declared FastAPI dependency alone causes main.py to
// be requested.
TEST(FastapiDeployTarget, DeclaredDependencyTurnsScriptDiscoveryOn) {
  const Project setup{{{"main.py", std::nullopt}, {"README.md", "x"}}};
  const auto files = inventory(setup.files, {"main.py"});
  run(*files, setup);
  Texts requested;
  for (const auto& r : files->requests()) requested.push_back(r.path + "|" + r.reason);
  EXPECT_EQ(requested, Texts{"main.py|script discovery hint"});
}

// For project svc and api.web:app, both svc/api/web.py and the src-layout forms under svc/src are
// allowed, as a module file or as a package __init__. Requests appear only once read_str is
// called, in the order the reads happen, and svc/other.py is never requested. The map order puts
// web.py before web/__init__.py because . (0x2E) is below / (0x2F).
TEST(FastapiDeployTarget, NamedEntrypointFilesAreAllowedForUpload) {
  const Files files_listed = {{"svc/api/web.py", std::nullopt}, {"svc/src/api/web/__init__.py", std::nullopt},
                              {"svc/src/api/web.py", std::nullopt}, {"svc/other.py", std::nullopt}};
  const auto files = inventory(files_listed);
  allow_entrypoint_scripts(*files, "svc", "api.web:app");
  allow_entrypoint_scripts(*files, "svc", "other");  // no colon: nothing allowed
  for (const auto& [path, _] : files_listed) files->read_str(path);
  Texts requested;
  for (const auto& r : files->requests()) requested.push_back(r.path);
  EXPECT_EQ(requested, (Texts{"svc/api/web.py", "svc/src/api/web.py", "svc/src/api/web/__init__.py"}));

  // With an empty project directory, the paths are taken from the repository root: src/m.py and
  // m/__init__.py are both allowed.
  const auto root = inventory({{"src/m.py", std::nullopt}, {"m/__init__.py", std::nullopt}});
  allow_entrypoint_scripts(*root, "", "m:app");
  root->read_str("src/m.py");
  root->read_str("m/__init__.py");
  EXPECT_EQ(root->requests().size(), 2u);
}

}  // namespace
}  // namespace tessan::ecosystems::python::frameworks::fastapi

namespace tessan::ecosystems::python::frameworks::fastapi {
namespace {

// A Flask main.py with a syntax error is read, but without a fastapi dependency or import it
// yields no target, evidence or diagnostic.
TEST(FastapiDeployTarget, DiskSearchWithoutFastapiLeavesOtherProjectsAlone) {
  // A Flask project on disk: its main.py is read by the search, but neither
  // the conventional-file evidence nor its syntax errors concern FastAPI.
  const testing::DiskFiles disk(Files{{"main.py", "from flask import Flask\napp = Flask(__name__)\nx = = 1\n"}});
  const DetectorResult result = run(disk.files(), Project{.files = {}, .group = ""});
  EXPECT_TRUE(result.deploy_targets.empty());
  EXPECT_TRUE(result.evidence.empty());
  EXPECT_TRUE(result.diagnostics.empty());

  // One that imports fastapi without declaring it is reported on.
  const testing::DiskFiles fastapi_used(Files{{"main.py", "import fastapi\nx = = 1\n"}});
  // Importing fastapi without declaring it brings in filename-convention evidence and one TS200,
  // even though main.py is a candidate both by convention and by search.
  const DetectorResult reported = run(fastapi_used.files(), Project{.files = {}, .group = ""});
  EXPECT_TRUE(reported.deploy_targets.empty());
  EXPECT_EQ(codes(reported.diagnostics), Texts(1, "TS200"));  // every candidate is read once
  ASSERT_EQ(reported.evidence.size(), 1u);
  EXPECT_EQ(reported.evidence[0].kind, "filename-convention");
}

}  // namespace
}  // namespace tessan::ecosystems::python::frameworks::fastapi
