// The start targets deploy files hand to the Python resolvers: the module
// as the repository has it, the import root as a repository directory, the
// project it belongs to; through Procfiles, images and compose builds.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "ecosystems/deploy/deploy_files.h"
#include "support/disk_files.h"

namespace tessan::ecosystems::deploy {
namespace {

using Files = std::map<std::string, std::string>;

// Flat copy of the target fields, in the order that the brace-initialised expectations below use
// by position: project_dir, module, attribute, is_factory, import_root, server, kind, source_path.
struct Expected {
  std::string project_dir, module, attribute;
  bool is_factory;
  std::string import_root, server, kind, source_path;
};

// Writes the map into a real directory through DiskFiles and runs read_deploy_files on it. Targets
// are kept in the order they are returned, so the tests check order as well as content.
std::vector<Expected> targets_of(const Files& files) {
  testing::DiskFiles disk(files);
  std::vector<Expected> out;
  for (const auto& t : read_deploy_files(disk.files()).targets) {
    out.push_back({t.project_dir, t.module, t.attribute, t.is_factory, t.import_root, t.server, t.kind, t.source_path});
  }
  return out;
}

// The size check is an ASSERT so the loop never indexes past the shorter list. Each field failure
// is tagged with its index, which shows which target differs.
void expect_targets(const Files& files, const std::vector<Expected>& want) {
  const auto got = targets_of(files);
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].project_dir, want[i].project_dir) << i;
    EXPECT_EQ(got[i].module, want[i].module) << i;
    EXPECT_EQ(got[i].attribute, want[i].attribute) << i;
    EXPECT_EQ(got[i].is_factory, want[i].is_factory) << i;
    EXPECT_EQ(got[i].import_root, want[i].import_root) << i;
    EXPECT_EQ(got[i].server, want[i].server) << i;
    EXPECT_EQ(got[i].kind, want[i].kind) << i;
    EXPECT_EQ(got[i].source_path, want[i].source_path) << i;
  }
}

// A root manifest naming both servers. In the last test, elsewhere/Procfile has no manifest beside
// it and yields no target.
const std::string kReqs = "fastapi\nuvicorn\n";

// Four Procfile lines give three targets. The release line names no server. `--factory` sets
// is_factory and `--app-dir src` sets import_root to src. On the api line, `cd services` becomes
// the import root and the quoted `api.main:build()` is a call, so it counts as a factory. The uv,
// exec and newrelic-admin wrappers are stepped over. Kind stays empty for hypercorn, while
// gunicorn gives wsgi and uvicorn gives asgi.
TEST(DeclaredTargets, ProcfileCommandsThroughWrappersAndDirectoryChanges) {
  expect_targets({{"requirements.txt", kReqs},
                  {"Procfile", "release: python manage.py migrate\n"
                               "web: gunicorn site:app --bind 0.0.0.0:$PORT\n"
                               "worker: uv run --frozen python -m uvicorn --factory shop.main:create --app-dir src\n"
                               "api: cd services && exec newrelic-admin run-program hypercorn 'api.main:build()'\n"}},
                 {{".", "site", "app", false, ".", "gunicorn", "wsgi", "Procfile"},
                  {".", "shop.main", "create", true, "src", "uvicorn", "asgi", "Procfile"},
                  {".", "api.main", "build", true, "services", "hypercorn", "", "Procfile"}});
}

// Container paths are mapped back to repository paths through COPY and WORKDIR. In the second
// case, main.py in the image is collector.py in svc, so the module is collector. In the third
// case, ENTRYPOINT and CMD join into `gunicorn -b :8000 main:app`, and /opt/app traces back
// through the build stage's /srv/app to src. `--chdir /code/backend` maps through `COPY . /code`
// to the backend directory.
TEST(DeclaredTargets, ImageCommandsNameRepositoryModules) {
  // The whole context copied to the working directory: modules as written.
  expect_targets({{"requirements.txt", kReqs},
                  {"shop/asgi/__init__.py", "application = None\n"},
                  {"Dockerfile", "FROM python:3.12-slim\nWORKDIR /app\nCOPY . .\n"
                                 "CMD [\"uvicorn\", \"shop.asgi:application\", \"--host\", \"0.0.0.0\"]\n"}},
                 {{".", "shop.asgi", "application", false, ".", "uvicorn", "asgi", "Dockerfile"}});
  // A single module copied under another name: the repository's name.
  expect_targets({{"svc/requirements.txt", kReqs},
                  {"svc/collector.py", "app = None\n"},
                  {"svc/Dockerfile", "FROM python:3.12-slim\nWORKDIR /srv\nCOPY requirements.txt .\n"
                                     "COPY collector.py main.py\nCMD uvicorn main:app --host 0.0.0.0 --port 80\n"}},
                 {{"svc", "collector", "app", false, "svc", "uvicorn", "asgi", "svc/Dockerfile"}});
  // A source directory copied elsewhere, and --chdir as a container path.
  expect_targets({{"pyproject.toml", "[project]\nname='x'\n"},
                  {"src/main.py", "app = None\n"},
                  {"backend/app/wsgi.py", "application = None\n"},
                  {"Dockerfile", "FROM python:3.12 AS build\nWORKDIR /build\nCOPY src/ /srv/app/\n"
                                 "FROM python:3.12-slim\nCOPY --from=build /srv/app /opt/app\nCOPY backend /code/backend\n"
                                 "WORKDIR /opt/app\nENTRYPOINT [\"gunicorn\", \"-b\", \":8000\"]\nCMD [\"main:app\"]\n"},
                  {"Dockerfile.api", "FROM python:3.12-slim\nCOPY . /code\nWORKDIR /code\n"
                                     "CMD [\"sh\", \"-c\", \"gunicorn --chdir /code/backend app.wsgi:application\"]\n"}},
                 {{".", "main", "app", false, "src", "gunicorn", "wsgi", "Dockerfile"},
                  {".", "app.wsgi", "application", false, "backend", "gunicorn", "wsgi", "Dockerfile.api"}});
}

// in_one and in_two differ only in import_root, so each case shows which stage's files reached the
// final image.
TEST(DeclaredTargets, StagesAreFoundByNumberOrName) {
  const Files sources = {{"requirements.txt", kReqs}, {"one/main.py", "app = None\n"}, {"two/main.py", "app = None\n"}};
  // Copies the shared sources and adds a different Dockerfile for each case.
  auto with = [&](std::string dockerfile) {
    Files files = sources;
    files["Dockerfile"] = std::move(dockerfile);
    return files;
  };
  const Expected in_one{".", "main", "app", false, "one", "gunicorn", "wsgi", "Dockerfile"};
  const Expected in_two{".", "main", "app", false, "two", "gunicorn", "wsgi", "Dockerfile"};
  // `--from` by number.
  expect_targets(with("FROM python:3.12 AS build\nCOPY one/ /srv/\nFROM python:3.12-slim\n"
                      "COPY --from=0 /srv /app\nWORKDIR /app\nCMD gunicorn main:app\n"),
                 {in_one});
  // A repeated name: `FROM` builds on the latest stage of it, with its
  // files and working directory, while `--from` takes the first.
  expect_targets(with("FROM python AS base\nWORKDIR /a\nCOPY one/ .\nFROM python AS base\nWORKDIR /b\n"
                      "COPY two/ .\nFROM base\nCMD gunicorn main:app\n"),
                 {in_two});
  // Both stages named base copy into /a. `--from=base` resolves to the first of them, so the
  // result is in_one, the reverse of the `FROM base` case just above.
  expect_targets(with("FROM python AS base\nCOPY one/ /a/\nFROM python AS base\nCOPY two/ /a/\n"
                      "FROM python:3.12-slim\nCOPY --from=base /a /app\nWORKDIR /app\nCMD gunicorn main:app\n"),
                 {in_one});
}

// The build context is ./backend, and its dockerfile path is read relative to that context. `COPY
// . .` puts backend/app/main.py at /app/app/main.py. `fastapi run` with a file path gives module
// main, an empty attribute, and that file's directory backend/app as the import root. The same
// target is expected twice: once from the Dockerfile and once with compose.yaml as its source. The
// Node service and the image-only db service add nothing.
TEST(DeclaredTargets, ComposeBuildsUseTheContextTheyName) {
  // `fastapi run` imports a file outside a package from its own directory.
  expect_targets({{"backend/pyproject.toml", "[project]\nname='api'\n"},
                  {"backend/app/main.py", "app = None\n"},
                  {"backend/docker/Dockerfile", "FROM python:3.12\nWORKDIR /app\nCOPY . .\n"
                                                "CMD [\"fastapi\", \"run\", \"app/main.py\", \"--port\", \"8000\"]\n"},
                  {"frontend/package.json", "{\"name\": \"web\"}"},
                  {"frontend/Dockerfile", "FROM node:20-alpine\nWORKDIR /app\nCOPY . .\nCMD [\"node\", \"dist/main.js\"]\n"},
                  {"compose.yaml", "services:\n  api:\n    build:\n      context: ./backend\n"
                                   "      dockerfile: docker/Dockerfile\n  web:\n    build: ./frontend\n"
                                   "  db:\n    image: postgres:16\n"}},
                 {{"backend", "main", "", false, "backend/app", "fastapi", "asgi", "backend/docker/Dockerfile"},
                  {"backend", "main", "", false, "backend/app", "fastapi", "asgi", "compose.yaml"}});
}

// A uwsgi `module` without an attribute yields attribute application. The gunicorn `wsgi_app`
// value with a call is a factory. Procfile.dev, tests/Dockerfile and a Procfile under a directory
// with no manifest all yield no target.
TEST(DeclaredTargets, ConfigurationFilesAndWhatDecidesNothing) {
  expect_targets({{"requirements.txt", kReqs},
                  {"uwsgi.ini", "[uwsgi]\nmodule = proj.wsgi\nhttp = :8000\n"},
                  {"gunicorn.conf.py", "bind = '0.0.0.0:9000'\nwsgi_app = 'site:create_app()'\n"},
                  // development files and untied files name nothing
                  {"Procfile.dev", "web: flask --app site run --debug\n"},
                  {"tests/Dockerfile", "FROM python\nCMD uvicorn t:app\n"},
                  {"elsewhere/Procfile", "web: gunicorn other:app\n"}},
                 {{".", "site", "create_app", true, ".", "gunicorn", "wsgi", "gunicorn.conf.py"},
                  {".", "proj.wsgi", "application", false, ".", "uwsgi", "wsgi", "uwsgi.ini"}});
}

}  // namespace
}  // namespace tessan::ecosystems::deploy
