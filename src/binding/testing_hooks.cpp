// Private hooks for the tests of the result classes and of the failure
// boundary. Neither runs an analysis or reads a file; they are not part of
// `__all__`.
#include <new>
#include <stdexcept>

#include "binding/arguments.h"
#include "binding/boundary.h"
#include "binding/functions.h"
#include "binding/record_class.h"
#include "diag/diagnostics.h"
#include "model/internal_error.h"

namespace tessan::binding {

namespace {

using namespace model;

// A result in which every record type occurs, every optional field is both
// present and absent somewhere, and `text` is the first diagnostic's
// message and the first application's name.
ScanResult sample_result(const std::string& text) {
  // The same span goes into technology evidence, a declared dependency, the `dev` build script's
  // source and the TS200 diagnostic, so a present span appears in each of those record types.
  const Span span{3, 1, 3, 20};
  ScanResult r;
  r.root = ".";
  r.status = "needs_files";
  r.completeness = "partial";
  r.file_requests = {{".gitignore", "ignore rules", 0}, {"web/.gitignore", "ignore rules", 0}};
  r.workspace = Workspace{"uv", ".", true, {".", "packages/api"}};

  Application api;
  api.application_dir = "packages/api";
  // `api` is placed before `web` in `r.applications` below, so this makes `text` the first
  // application's name.
  api.name = text;
  api.technologies = {
      {"fastapi", "framework", "primary", "high",
       {{"dependency-declared", "packages/api/pyproject.toml", span, "fastapi declared in [project]"}}},
      {"python", "language", "supporting", "high", {}}};
  api.entrypoint = Entrypoint{"asgi", "app.main", "app", false, "packages/api", "inferred", "app.main:app"};
  DependencySet deps;
  deps.ecosystem = "python";
  deps.package_manager = "uv";
  deps.manifests = {{"packages/api/pyproject.toml", "pyproject"}};
  deps.declared = {{"fastapi", "fastapi[standard]>=0.110", ">=0.110", {"standard"}, "python_version >= '3.11'",
                    "project", {"packages/api/pyproject.toml", span}}};
  api.dependencies = {deps};
  EnvVar env;
  env.names = {"DATABASE_URL"};
  env.required = true;
  env.value_kind = "url";
  env.source = "settings";
  env.origin_path = "packages/api/app/settings.py";
  env.origin_symbol = "Settings.database_url";
  env.confidence = "high";
  api.env_vars = {env};
  api.python = PythonInfo{">=3.11", {{".python-version", "3.12"}}};
  // `install` has an argument vector and no source path, while `start` has no argument vector but
  // a source path, so each of those optional fields is present once and absent once.
  api.deploy.install = Command{"uv sync --locked --no-dev", std::vector<std::string>{"uv", "sync", "--locked", "--no-dev"},
                               ".", "package-manager", std::nullopt};
  api.deploy.start = Command{"uvicorn app.main:app --host 0.0.0.0 --port ${PORT:-8000}", std::nullopt, "packages/api",
                             "procfile", "packages/api/Procfile"};
  api.deploy.serves = "server";
  api.deploy.port = 8000;
  api.deploy.port_source = "framework-default";
  api.runtimes = {{"go", "go.mod", "1.22"}};
  // This evidence row leaves its span absent, unlike the technology evidence above, which carries
  // one.
  api.evidence = {{"marker-file", "packages/api/pyproject.toml", std::nullopt, "pyproject.toml with [project]"}};
  api.diagnostics = {diag::ts101("packages/api", {"fastapi", "flask"})};

  Application web;
  web.application_dir = "web";
  web.dependencies = {{"node", "pnpm", "9.1.0", {{"web/package.json", "package-json"}}, {}}};
  // `build` has a manager, its version, an argument vector and a source with no span; `dev` has
  // none of the first three but a source with a span.
  web.build_scripts = {{"build", "vite build", "pnpm", "9.1.0", std::vector<std::string>{"vite", "build"},
                        {"web/package.json", std::nullopt}},
                       {"dev", "vite || exit", std::nullopt, std::nullopt, std::nullopt, {"web/package.json", span}}};
  // Both NodeInfo fields are left empty, while PythonInfo above fills both of its fields.
  web.node = NodeInfo{std::nullopt, {}};
  r.applications = {api, web};
  // The list holds a copy of the single workspace, so both fields describe the same workspace and
  // can be compared.
  r.workspaces = {*r.workspace};
  DeployFile procfile;
  procfile.path = "packages/api/Procfile";
  procfile.kind = "procfile";
  procfile.application_dir = "packages/api";
  procfile.processes = {{"web", "uvicorn app.main:app", std::vector<std::string>{"uvicorn", "app.main:app"},
                         std::nullopt, "packages/api"}};
  procfile.ports = {8000};
  procfile.env_names = {"DATABASE_URL"};
  r.deploy_files = {procfile};

  // TS100 goes through diag::make, so `text` is stored as the message verbatim and the catalogue
  // template is not filled; TS200 adds a diagnostic with both a path and a span.
  r.diagnostics = {diag::make("TS100", "info", text), diag::ts200("packages/api/app/main.py", "invalid syntax", span)};
  return r;
}

// METH_O hands over the single positional argument as `text`; the lambda runs inside guard and
// returns null after an exception has been set.
PyObject* sample(PyObject* module, PyObject* text) {
  ModuleState* state = state_of_module(module);
  return guard(state, [&]() -> PyObject* {
    if (!PyUnicode_Check(text)) {
      // The temporary returned by type_name lives until the end of this statement, so the pointer
      // from get() stays valid while PyErr_Format reads it.
      PyErr_Format(PyExc_TypeError, "expected str, not %U", type_name(text).get());
      return nullptr;
    }
    std::string utf8;
    // A failed conversion returns null here without setting any further error.
    if (!utf8_of(text, utf8)) return nullptr;
    // The result is built from the UTF-8 copy and passed to wrap as a unique_ptr, so ownership
    // moves into wrap.
    return wrap(state, std::make_unique<ScanResult>(sample_result(utf8)));
  });
}

// Throws the C++ exception named by `kind` where the analysis runs, to show
// what the caller sees: "internal", "memory" or "foreign" (not a
// std::exception).
PyObject* fail_analysis(PyObject* module, PyObject* kind) {
  ModuleState* state = state_of_module(module);
  return guard(state, [&]() -> PyObject* {
    std::string name;
    // A non-str argument gets a TypeError, but when the conversion itself fails, any error it left
    // pending is kept, because the next line sets TypeError only when none is pending.
    if (!PyUnicode_Check(kind) || !utf8_of(kind, name)) {
      if (!PyErr_Occurred()) PyErr_SetString(PyExc_TypeError, "expected str");
      return nullptr;
    }
    // The throwing lambda runs through run_unlocked, the same call a real analysis result passes
    // through, so each kind is thrown from inside it.
    auto result = run_unlocked<ScanResult>(state, [&]() -> ScanResult {
      if (name == "internal") throw InternalError("sample invariant failure");
      if (name == "memory") throw std::bad_alloc();
      if (name == "foreign") throw 42;
      // Any other name, the empty string included, throws nothing and yields an empty ScanResult,
      // which is then wrapped like a real result.
      return ScanResult{};
    });
    // Without a result the hook returns null and wraps nothing; otherwise ownership of the result
    // moves into wrap.
    if (!result) return nullptr;
    return wrap(state, std::move(result));
  });
}

}  // namespace

// The docstring's first line, followed by `--` and a blank line, is the text signature CPython
// exposes for introspection: `$module` stands for the bound module and `/` makes the argument
// positional-only.
PyMethodDef sample_result_def = {"_sample_result", sample, METH_O,
                                 "_sample_result($module, text, /)\n--\n\n"
                                 "A fixed result holding every record type, with `text` as a message."};
PyMethodDef fail_analysis_def = {"_fail_analysis", fail_analysis, METH_O,
                                 "_fail_analysis($module, kind, /)\n--\n\n"
                                 "Raises the C++ exception `kind` inside the analysis boundary."};

}  // namespace tessan::binding
