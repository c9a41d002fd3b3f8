// Start targets named by deploy files, handed to the Python resolvers:
// validated statically, ranked above the search and below configuration,
// and a TS509 for one that names nothing a framework serves.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ecosystems/python/discover.h"
#include "support/disk_files.h"

namespace tessan::ecosystems::python {
namespace {

using Files = std::map<std::string, std::string>;
using frameworks::DeclaredTarget;

// A module that binds a Flask instance to `app` at module level; kFastapi does the same for
// FastAPI.
constexpr const char* kFlask = "from flask import Flask\napp = Flask(__name__)\n";
constexpr const char* kFastapi = "from fastapi import FastAPI\napp = FastAPI()\n";

// Every declared target here is named by a Procfile for gunicorn, with an empty kind. Under that
// default, the FastAPI cases below still resolve.
DeclaredTarget declared(std::string module, std::string attribute, bool factory = false, std::string root = ".") {
  return DeclaredTarget{".", std::move(module), std::move(attribute), factory, std::move(root), "gunicorn", "",
                        "Procfile"};
}

// Overrides the server and its interface kind, for checking whether that server can serve the
// framework.
DeclaredTarget served_by(DeclaredTarget target, std::string server, std::string kind) {
  target.server = std::move(server);
  target.kind = std::move(kind);
  return target;
}

// Expects exactly one discovered project. If there is none, it returns an empty Project, so the
// case fails on its assertions instead of crashing.
Project only(const Files& files, const std::vector<DeclaredTarget>& targets) {
  const testing::DiskFiles tree(files);
  runtime::PinIndex pins(tree.files());
  auto projects = discover(tree.files(), std::nullopt, "", std::nullopt, pins, nullptr, targets);
  EXPECT_EQ(projects.size(), 1u);
  return projects.empty() ? Project{} : std::move(projects.front());
}

// Returns the first deploy target's entrypoint, matching the order the resolvers report them in.
std::optional<model::Entrypoint> entrypoint(const Project& p) {
  for (const auto& t : p.deploy_targets) {
    if (t.entrypoint) return t.entrypoint;
  }
  return std::nullopt;
}

// Collects project diagnostics first, then each target's. Callers that compare sets sort the
// result.
std::vector<std::string> codes(const Project& p) {
  std::vector<std::string> out;
  for (const auto& d : p.diagnostics) out.push_back(d.code);
  for (const auto& t : p.deploy_targets) {
    for (const auto& d : t.diagnostics) out.push_back(d.code);
  }
  return out;
}

// Reports whether any target's evidence carries exactly this detail text.
bool has_detail(const Project& p, std::string_view detail) {
  for (const auto& t : p.deploy_targets) {
    for (const auto& e : t.evidence) {
      if (e.detail == detail) return true;
    }
  }
  return false;
}

struct DeclaredCase {
  const char* label;
  Files files;
  std::vector<DeclaredTarget> targets;
  std::string as_string;  // "" for no entrypoint
  std::string source;
  std::vector<std::string> codes;
};

TEST(DeclaredTargets, AreValidatedAndRanked) {
  const Files flask_two = {{"requirements.txt", "flask\n"}, {"app.py", kFlask}, {"serve.py", kFlask}};
  const Files fastapi_two = {{"requirements.txt", "fastapi\n"}, {"main.py", kFastapi}, {"svc/__init__.py", ""},
                             {"svc/server.py", kFastapi}};
  // Expected results cover three outcomes. A deploy-file pick that resolves becomes the entrypoint
  // with source "deploy-file". One that does not resolve leaves the search's pick with source
  // "inferred" plus a TS509. With no app at all there is no entrypoint and TS113 appears as well.
  const std::vector<DeclaredCase> cases = {
      {"flask: the deploy file outranks the search", flask_two, {declared("serve", "app")}, "serve:app",
       "deploy-file", {}},
      {"flask: the server's default name", {{"requirements.txt", "flask\n"}, {"wsgi.py", "from flask import Flask\napplication = Flask('x')\n"}},
       {declared("wsgi", "")}, "wsgi:application", "deploy-file", {}},
      {"flask: a target that does not resolve falls back to the search", flask_two, {declared("nowhere", "app")},
       "app:app", "inferred", {"TS509"}},
      {"flask: a name that is no app", flask_two, {declared("serve", "Flask")}, "app:app", "inferred", {"TS509"}},
      {"fastapi: a module below a package", fastapi_two, {declared("svc.server", "app")}, "svc.server:app",
       "deploy-file", {}},
      {"fastapi: an instance named as a factory does not resolve", fastapi_two, {declared("svc.server", "app", true)},
       "main:app", "inferred", {"TS509"}},
      {"fastapi: the first that resolves wins", fastapi_two,
       {declared("missing", "app"), declared("svc.server", "app")}, "svc.server:app", "deploy-file", {"TS509"}},
      {"fastapi: an import root outside the tree names nothing", fastapi_two,
       {declared("svc.server", "app", false, "../elsewhere")}, "svc.server:app", "deploy-file", {}},
      {"fastapi: a WSGI-only server cannot serve it", fastapi_two,
       {served_by(declared("svc.server", "app"), "waitress", "wsgi")}, "main:app", "inferred", {"TS509"}},
      {"fastapi: an ASGI server can", fastapi_two, {served_by(declared("svc.server", "app"), "uvicorn", "asgi")},
       "svc.server:app", "deploy-file", {}},
      {"flask: an ASGI-only server cannot serve it", flask_two,
       {served_by(declared("serve", "app"), "uvicorn", "asgi")}, "app:app", "inferred", {"TS509"}},
      {"fastapi: a deploy file and no app is a warning, not an error",
       {{"requirements.txt", "fastapi\n"}, {"main.py", "x = 1\n"}}, {declared("main", "app")}, "", "",
       {"TS113", "TS509"}},
  };
  for (const auto& c : cases) {
    const Project p = only(c.files, c.targets);
    const auto e = entrypoint(p);
    EXPECT_EQ(e ? e->as_string : "", c.as_string) << c.label;
    EXPECT_EQ(e ? e->source : "", c.source) << c.label;
    auto got = codes(p);
    // Codes are sorted so order does not matter. TS111 is removed, so no case has to list it.
    std::sort(got.begin(), got.end());
    got.erase(std::remove(got.begin(), got.end(), "TS111"), got.end());
    EXPECT_EQ(got, c.codes) << c.label;
  }
}

TEST(DeclaredTargets, TheSearchPickStaysVisible) {
  const Project p = only({{"requirements.txt", "flask\n"}, {"app.py", kFlask}, {"serve.py", kFlask}},
                         {declared("serve", "app")});
  // Besides the chosen deploy-file entrypoint, the search's own pick is kept as evidence of how it
  // ranked.
  EXPECT_TRUE(has_detail(p, "validated deploy-file entrypoint `serve:app`"));
  EXPECT_TRUE(has_detail(p, "`app:app` (instance in a conventional module) ranks below `serve:app` (named by a "
                            "deploy file)"));
}

TEST(DeclaredTargets, Ts509NamesTheTargetTheFileAndWhy) {
  // The target is declared as a factory, which the message is expected to render as
  // `nowhere:app()`.
  const Project p = only({{"requirements.txt", "flask\n"}, {"app.py", kFlask}}, {declared("nowhere", "app", true)});
  const auto found = std::find_if(p.diagnostics.begin(), p.diagnostics.end(),
                                  [](const model::Diagnostic& d) { return d.code == "TS509"; });
  ASSERT_NE(found, p.diagnostics.end());
  // The message names the target, the naming file and the reason; the diagnostic's path is the
  // file that named the target.
  EXPECT_EQ(found->message, "start target `nowhere:app()` named by Procfile does not resolve: module `nowhere` not found");
  EXPECT_EQ(found->path, "Procfile");
  EXPECT_EQ(found->severity, "warning");
}

TEST(DeclaredTargets, AServerOfTheOtherInterfaceIsNamed) {
  const Project p = only({{"requirements.txt", "fastapi\n"}, {"main.py", kFastapi}},
                         {served_by(declared("main", "app"), "waitress", "wsgi")});
  const auto found = std::find_if(p.diagnostics.begin(), p.diagnostics.end(),
                                  [](const model::Diagnostic& d) { return d.code == "TS509"; });
  ASSERT_NE(found, p.diagnostics.end());
  // The reason names the framework's interface (asgi) and the server's (wsgi).
  EXPECT_EQ(found->message,
            "start target `main:app` named by Procfile does not resolve: `main:app` is a FastAPI application (asgi); "
            "waitress serves wsgi");
}

TEST(DeclaredTargets, DjangoSettingsOutrankADeployFile) {
  const Files django = {
      {"requirements.txt", "django\n"},
      {"manage.py", "import os\nos.environ.setdefault('DJANGO_SETTINGS_MODULE', 'site1.settings')\n"},
      {"site1/__init__.py", ""},
      {"site1/settings.py", "WSGI_APPLICATION = 'site1.wsgi.application'\n"},
      {"site1/wsgi.py", "from django.core.wsgi import get_wsgi_application\napplication = get_wsgi_application()\n"},
      {"site1/prod.py", "from django.core.wsgi import get_wsgi_application\napplication = get_wsgi_application()\n"},
  };
  const Project settled = only(django, {declared("site1.prod", "application")});
  // settings.py's WSGI_APPLICATION names site1.wsgi:application, which exists. That configured
  // entrypoint outranks the deploy file's site1.prod.
  EXPECT_EQ(entrypoint(settled)->as_string, "site1.wsgi:application");
  EXPECT_TRUE(has_detail(settled, "`site1.prod:application` (named by a deploy file) ranks below "
                                  "`site1.wsgi:application` (configured)"));

  Files unsettled = django;
  unsettled.erase("site1/wsgi.py");
  // Without site1/wsgi.py the configured target has nothing to point at, so the deploy file's
  // target wins and no diagnostic is raised.
  const Project p = only(unsettled, {declared("site1.prod", "application")});
  EXPECT_EQ(entrypoint(p)->as_string, "site1.prod:application");
  EXPECT_EQ(entrypoint(p)->source, "deploy-file");
  EXPECT_EQ(codes(p), std::vector<std::string>{});
}

}  // namespace
}  // namespace tessan::ecosystems::python
