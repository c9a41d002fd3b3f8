/*
 * Builds the defaults layer of a Python application: the install its package manager would run,
 * the start and development commands for its entrypoint, and, for Django, migrate, runserver and
 * collectstatic through `manage.py`. The start is chosen by `python_start` from the production
 * servers the dependencies declare. That choice is recorded as evidence on the first manifest, and
 * when it falls back to an undeclared server it also raises TS309. Serving and the default port
 * are set even when no entrypoint is known.
 */
#include "ecosystems/plan/python_plan.h"

#include <algorithm>
#include <array>

#include "diag/diagnostics.h"
#include "ecosystems/plan/commands.h"
#include "ecosystems/plan/python_servers.h"
#include "ecosystems/python/frameworks/detection.h"
#include "fileset/paths.h"
#include "fileset/request_kind.h"

namespace tessan::ecosystems::plan {

namespace {

using model::Command;

// Used both as the plan's port and as the port passed to `python_start` when the caller gives 0.
constexpr uint32_t kDefaultPort = 8000;

// The first Python dependency set, or nullptr; every helper below accepts nullptr.
const model::DependencySet* python_dependencies(const model::Application& app) {
  for (const auto& set : app.dependencies) {
    if (set.ecosystem == "python") return &set;
  }
  return nullptr;
}

/// The servers a production install brings: the project's own
/// dependencies (the install leaves development groups out).
std::vector<std::string> production_servers(const model::DependencySet* deps) {
  // A name may be pushed twice (e.g. "uvicorn" declared and brought by `fastapi[standard]`);
  // callers only test membership, so repeats are harmless.
  std::vector<std::string> names;
  if (!deps) return names;
  for (const model::DeclaredDep& dep : deps->declared) {
    if (!python::frameworks::on_install_path(dep, "")) continue;
    names.push_back(dep.name);
    const bool standard = std::any_of(dep.extras.begin(), dep.extras.end(),
                                      [](const std::string& e) { return e == "standard" || e == "all"; });
    // `fastapi[standard]` brings the `fastapi` command and uvicorn.
    if ((dep.name == "fastapi" && standard) || dep.name == "fastapi-cli") {
      names.insert(names.end(), {"fastapi-cli", "uvicorn"});
    }
  }
  return names;
}

/// The requirement file a plain install reads: `requirements.txt` of the
/// project when it is one of its manifests, else its first requirement file
/// that is not for development.
std::optional<std::string> install_requirements(const model::DependencySet& deps, std::string_view dir) {
  // The project's own `requirements.txt` returns at once, even after other requirement files were
  // seen.
  const std::string main = fileset::path_in_record_dir(dir, "requirements.txt");
  std::optional<std::string> first;
  for (const model::ManifestRef& manifest : deps.manifests) {
    if (manifest.kind != "requirements") continue;
    if (manifest.path == main) return manifest.path;
    const std::string_view name = fileset::basename(manifest.path);
    // A basename containing "dev" or "test", such as `requirements-dev.txt`, is never chosen as
    // the fallback.
    const bool development = name.find("dev") != std::string_view::npos || name.find("test") != std::string_view::npos;
    if (!first && !development) first = manifest.path;
  }
  // Nothing when only development requirement files, or none, exist; `python_install` then falls
  // back to `pip install .`.
  return first;
}

/// Whether the uv workspace of the effective root holds `dir` as a member.
bool is_uv_member(const std::optional<model::Workspace>& workspace, std::string_view dir) {
  // A project at the root is never a member, and only "uv" or "mixed" workspaces qualify.
  if (!workspace || dir == "." || (workspace->kind != "uv" && workspace->kind != "mixed")) return false;
  return std::find(workspace->members.begin(), workspace->members.end(), dir) != workspace->members.end();
}

/// One row per package manager that installs from the project itself: the
/// lock file that freezes the install (none when the install is the same
/// either way) and the two commands.
struct ManagerRow {
  std::string_view name;
  // Empty when the frozen and plain commands match, so no lock lookup happens.
  std::string_view lock;
  std::string_view frozen;
  std::string_view plain;
};

// `pipenv --deploy` refuses a lock file out of date, and needs one.
constexpr std::array<ManagerRow, 4> kManagers = {{
    {"uv", "uv.lock", "uv sync --locked --no-dev", "uv sync --no-dev"},
    {"poetry", "", "poetry install --only main", "poetry install --only main"},
    {"pdm", "", "pdm install --prod", "pdm install --prod"},
    {"pipenv", "Pipfile.lock", "pipenv install --deploy", "pipenv install"},
}};

Command python_install(const fileset::FileSet& files, const model::Application& app,
                       const model::DependencySet* deps, const std::optional<model::Workspace>& workspace) {
  const std::string& dir = app.application_dir;
  const std::string manager = deps && deps->package_manager ? *deps->package_manager : "";
  // Applies only when the single manifest is an inline script: `tools/run.py` gives `uv sync
  // --script` with the script's path relative to the directory.
  if (manager == "uv" && deps && deps->manifests.size() == 1 && deps->manifests.front().kind == "inline-script") {
    // A script that declares its own dependencies has its own environment.
    const std::string& script = deps->manifests.front().path;
    return command_of_words({"uv", "sync", "--script", relative_to(script, dir)}, dir, "package-manager", script);
  }
  const auto row =
      std::find_if(kManagers.begin(), kManagers.end(), [&](const ManagerRow& r) { return r.name == manager; });
  if (row != kManagers.end()) {
    // A member of a uv workspace installs from the workspace's root.
    const bool member = row->name == "uv" && is_uv_member(workspace, dir) && app.name;
    const std::string root = member ? "." : dir;
    std::optional<std::string> lock;
    // The lock is looked up under the install root: member `services/api` with a root `uv.lock`
    // gives `uv sync --locked --no-dev --package api`, run in ".".
    if (!row->lock.empty() && files.contains(fileset::path_in_record_dir(root, row->lock))) {
      lock = fileset::path_in_record_dir(root, row->lock);
    }
    std::vector<std::string> words = split_words(lock ? row->frozen : row->plain);
    if (member) words.insert(words.end(), {"--package", *app.name});
    return command_of_words(std::move(words), root, "package-manager", std::move(lock));
  }
  // pip, and any project whose manager is not known.
  if (deps) {
    // pip, and any unknown manager, installs from a requirement file when one qualifies, naming
    // that file as the command's source path.
    if (const auto requirements = install_requirements(*deps, dir)) {
      return command_of_words({"pip", "install", "-r", relative_to(*requirements, dir)}, dir, "package-manager",
                              *requirements);
    }
  }
  return command_of_words(split_words("pip install ."), dir, "package-manager");
}

/// The module file of `entry` relative to its import root.
std::optional<std::string> module_file(const fileset::FileSet& files, const model::Entrypoint& entry) {
  // Dots become slashes: module "app.main" is tried as `app/main.py`, then `app/main/__init__.py`,
  // under the import root. The match is returned relative to that root.
  std::string relative = entry.module;
  std::replace(relative.begin(), relative.end(), '.', '/');
  for (const std::string& candidate : {relative + ".py", relative + "/__init__.py"}) {
    if (files.contains(fileset::path_in_record_dir(entry.import_root, candidate))) return candidate;
  }
  return std::nullopt;
}

// Matches only technologies of kind "framework" with exactly that name.
bool names_framework(const model::Application& app, std::string_view name) {
  return std::any_of(app.technologies.begin(), app.technologies.end(),
                     [&](const model::Technology& t) { return t.name == name && t.kind == "framework"; });
}

/// The directory of the project's `manage.py`: its own or its `src`.
std::optional<std::string> manage_dir(const fileset::FileSet& files, std::string_view dir) {
  // The empty entry is tried first, so the project's own `manage.py` wins over `src/manage.py`.
  for (std::string_view sub : {"", "src"}) {
    const std::string where = sub.empty() ? std::string(dir) : fileset::path_in_record_dir(dir, sub);
    if (files.contains(fileset::path_in_record_dir(where, "manage.py"))) return where;
  }
  return std::nullopt;
}

// Where evidence and TS309 point: the first manifest, else the application directory.
std::string manifest_path(const model::Application& app, const model::DependencySet* deps) {
  if (deps && !deps->manifests.empty()) return deps->manifests.front().path;
  return app.application_dir;
}

}  // namespace

EcosystemPlan python_plan(const fileset::FileSet& files, const python::Project& project,
                          const model::Application& app, const std::optional<model::Workspace>& workspace,
                          uint32_t port) {
  EcosystemPlan out;
  model::DeployPlan& plan = out.defaults.plan;
  const model::DependencySet* deps = python_dependencies(app);
  plan.install = python_install(files, app, deps, workspace);
  plan.serves = "server";
  plan.port = kDefaultPort;
  plan.port_source = "framework-default";

  if (app.entrypoint) {
    const ServeTarget target{*app.entrypoint, module_file(files, *app.entrypoint), names_framework(app, "fastapi"),
                             names_framework(app, "flask")};
    const std::vector<std::string> servers = production_servers(deps);
    // Django gets `runserver` below instead, so its dev command stays empty when no `manage.py` is
    // found.
    if (!names_framework(app, "django")) plan.dev = python_dev(target, servers);
    if (auto choice = python_start(target, servers, port ? port : kDefaultPort)) {
      // The first argv word is the program chosen, e.g. "gunicorn" or "fastapi".
      out.evidence.push_back(model::Evidence{
          "deploy-plan", manifest_path(app, deps), std::nullopt,
          diag::fill(choice->missing_server ? "`{}` would serve `{}`: no production server is declared"
                                            : "`{}` serves `{}`: declared for production",
                     {choice->command.argv->front(), app.entrypoint->as_string})});
      plan.start = std::move(choice->command);
      // Set only when `python_start` fell back to a conventional server the project does not
      // declare; TS309 names the entrypoint and that server.
      if (choice->missing_server) {
        out.start_diagnostics.push_back(
            diag::of("TS309", {app.entrypoint->as_string, *choice->missing_server}, manifest_path(app, deps)));
      }
    }
  }

  // Every Django step runs in the directory holding `manage.py` and names that file as its source.
  // collectstatic becomes the build only when some deploy target sets a static root.
  if (names_framework(app, "django")) {
    if (const auto manage = manage_dir(files, app.application_dir)) {
      const std::string manage_path = fileset::path_in_record_dir(*manage, "manage.py");
      plan.release =
          command_of_words(split_words("python manage.py migrate --noinput"), *manage, "framework-default", manage_path);
      plan.dev = command_of_words(split_words("python manage.py runserver"), *manage, "framework-default", manage_path);
      const bool static_root =
          std::any_of(project.deploy_targets.begin(), project.deploy_targets.end(),
                      [](const python::DeployTarget& t) { return t.sets_static_root; });
      if (static_root) {
        plan.build = command_of_words(split_words("python manage.py collectstatic --noinput"), *manage,
                                      "framework-default", manage_path);
      }
    }
  }
  return out;
}

}  // namespace tessan::ecosystems::plan
