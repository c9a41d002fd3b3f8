// The start command of a Python entrypoint for each server it may declare:
// objects and factories, ASGI and WSGI, the port literal in argv and left
// to PORT in the shell text, and the conventional server when none is
// declared.
#include "ecosystems/plan/python_servers.h"

#include <gtest/gtest.h>

namespace tessan::ecosystems::plan {
namespace {

// One table row: the entrypoint kind, whether it is a factory (attribute `create_app` instead of
// `app`), the servers declared, and the expected shell command written with `${PORT:-8000}`.
struct Case {
  std::string name;
  std::string kind;
  bool factory;
  std::vector<std::string> declared;
  std::string command;   // "" when no server takes the target
  std::string missing = {};  // the server to add, when none is declared
};

// Lets gtest name a failing row by its `name` field instead of dumping the struct's bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class PythonStartTest : public ::testing::TestWithParam<Case> {};

// Every row shares module `app.main` in file `app/main.py` under the import root `backend`, with
// the FastAPI flag set, so only the kind, factory flag and declared servers vary.
TEST_P(PythonStartTest, Commands) {
  const Case& c = GetParam();
  ServeTarget target;
  target.entrypoint.kind = c.kind;
  target.entrypoint.module = "app.main";
  target.entrypoint.attribute = c.factory ? "create_app" : "app";
  target.entrypoint.is_factory = c.factory;
  target.entrypoint.import_root = "backend";
  target.module_file = "app/main.py";
  target.is_fastapi = true;
  // 8000 is the port used in the `${PORT:-8000}` fallback of the shell text and the port bound in
  // argv.
  const auto choice = python_start(target, c.declared, 8000);
  if (c.command.empty()) {
    EXPECT_FALSE(choice.has_value());
    return;
  }
  ASSERT_TRUE(choice.has_value());
  EXPECT_EQ(choice->command.command, c.command);
  // The working directory is the entrypoint's import root, "backend", for every row.
  EXPECT_EQ(choice->command.cwd, "backend");
  // Rows that name no missing server expect none, compared as the empty string.
  EXPECT_EQ(choice->missing_server.value_or(""), c.missing);
  // argv is the same command with the port bound.
  ASSERT_TRUE(choice->command.argv.has_value());
  // Joins the argv words with single spaces so they can be compared against the shell text.
  std::string joined;
  for (const auto& word : *choice->command.argv) joined += (joined.empty() ? "" : " ") + word;
  std::string expected = c.command;
  // 13 is the length of `${PORT:-8000}`; each occurrence becomes the literal 8000 that argv binds.
  for (size_t at; (at = expected.find("${PORT:-8000}")) != std::string::npos;) expected.replace(at, 13, "8000");
  // Quotes only guard words from the shell, so they are removed: `'app.main:create_app()'` becomes
  // `app.main:create_app()`, the single word argv holds.
  for (size_t at; (at = expected.find('\'')) != std::string::npos;) expected.erase(at, 1);
  EXPECT_EQ(joined, expected);
}

// Rows follow the expected choices. FastAPI's CLI serves only a plain object, and a factory falls
// to uvicorn with `--factory`. Gunicorn serves ASGI only with a declared uvicorn worker, otherwise
// uvicorn is named as missing. Gunicorn and hypercorn factories are written as a quoted call,
// daphne takes no factory, and with nothing declared for WSGI gunicorn is named as missing.
INSTANTIATE_TEST_SUITE_P(
    Table, PythonStartTest,
    ::testing::Values(
        Case{"fastapi_cli", "asgi", false, {"fastapi-cli", "uvicorn"},
             "fastapi run app/main.py --host 0.0.0.0 --port ${PORT:-8000}"},
        Case{"fastapi_cli_factory_falls_to_uvicorn", "asgi", true, {"fastapi-cli", "uvicorn"},
             "uvicorn app.main:create_app --factory --host 0.0.0.0 --port ${PORT:-8000}"},
        Case{"uvicorn", "asgi", false, {"uvicorn"}, "uvicorn app.main:app --host 0.0.0.0 --port ${PORT:-8000}"},
        Case{"gunicorn_with_uvicorn_worker", "asgi", false, {"gunicorn", "uvicorn"},
             "gunicorn app.main:app -k uvicorn.workers.UvicornWorker --bind 0.0.0.0:${PORT:-8000}"},
        Case{"gunicorn_with_uvicorn_worker_package", "asgi", true, {"gunicorn", "uvicorn-worker"},
             "gunicorn 'app.main:create_app()' -k uvicorn_worker.UvicornWorker --bind 0.0.0.0:${PORT:-8000}"},
        Case{"gunicorn_alone_cannot_serve_asgi", "asgi", false, {"gunicorn"},
             "uvicorn app.main:app --host 0.0.0.0 --port ${PORT:-8000}", "uvicorn"},
        Case{"hypercorn_factory", "asgi", true, {"hypercorn"},
             "hypercorn 'app.main:create_app()' --bind 0.0.0.0:${PORT:-8000}"},
        Case{"granian_asgi", "asgi", false, {"granian"},
             "granian --interface asgi --host 0.0.0.0 --port ${PORT:-8000} app.main:app"},
        Case{"daphne", "asgi", false, {"daphne"}, "daphne -b 0.0.0.0 -p ${PORT:-8000} app.main:app"},
        Case{"daphne_takes_no_factory", "asgi", true, {"daphne"},
             "uvicorn app.main:create_app --factory --host 0.0.0.0 --port ${PORT:-8000}", "uvicorn"},
        Case{"gunicorn_wsgi", "wsgi", false, {"gunicorn"}, "gunicorn app.main:app --bind 0.0.0.0:${PORT:-8000}"},
        Case{"gunicorn_wsgi_factory", "wsgi", true, {"gunicorn"},
             "gunicorn 'app.main:create_app()' --bind 0.0.0.0:${PORT:-8000}"},
        Case{"waitress_factory", "wsgi", true, {"waitress"},
             "waitress-serve --listen=0.0.0.0:${PORT:-8000} --call app.main:create_app"},
        Case{"uwsgi", "wsgi", false, {"uwsgi"}, "uwsgi --http 0.0.0.0:${PORT:-8000} --module app.main:app"},
        Case{"granian_wsgi_factory", "wsgi", true, {"granian"},
             "granian --interface wsgi --factory --host 0.0.0.0 --port ${PORT:-8000} app.main:create_app"},
        Case{"uvicorn_cannot_serve_wsgi", "wsgi", false, {"uvicorn"},
             "gunicorn app.main:app --bind 0.0.0.0:${PORT:-8000}", "gunicorn"},
        Case{"nothing_declared", "wsgi", false, {}, "gunicorn app.main:app --bind 0.0.0.0:${PORT:-8000}",
             "gunicorn"}));

// An attribute other than `app` makes `fastapi run` add `--app api`, the port 9000 appears in the
// fallback, and the working directory comes out as ".".
TEST(PythonStart, FastapiRunNamesAnAttributeOtherThanApp) {
  ServeTarget target;
  target.entrypoint = model::Entrypoint{"asgi", "main", "api", false, "", "inferred", "main:api"};
  target.module_file = "main.py";
  target.is_fastapi = true;
  const auto choice = python_start(target, {"fastapi-cli"}, 9000);
  ASSERT_TRUE(choice.has_value());
  EXPECT_EQ(choice->command.command, "fastapi run main.py --host 0.0.0.0 --port ${PORT:-9000} --app api");
  EXPECT_EQ(choice->command.cwd, ".");
}

}  // namespace
}  // namespace tessan::ecosystems::plan

namespace tessan::ecosystems::plan {
namespace {

// A factory entrypoint named `make` under `src`, checked first as FastAPI and then as Flask, and
// finally as a plain WSGI target.
TEST(PythonDev, ReloadingServerOfEachKind) {
  ServeTarget target;
  target.entrypoint = model::Entrypoint{"asgi", "app.main", "make", true, "src", "inferred", "app.main:make"};
  target.module_file = "app/main.py";
  target.is_fastapi = true;
  // `fastapi dev` takes no factory: uvicorn reloads it.
  EXPECT_EQ(python_dev(target, {"fastapi-cli"})->command, "uvicorn app.main:make --reload --factory");
  target.entrypoint.kind = "wsgi";
  target.is_fastapi = false;
  target.is_flask = true;
  // Flask runs the factory through a quoted call with `--debug`, from the entrypoint's directory
  // "src".
  EXPECT_EQ(python_dev(target, {})->command, "flask --app 'app.main:make()' run --debug");
  EXPECT_EQ(python_dev(target, {})->cwd, "src");
  target.is_flask = false;
  // Neither FastAPI nor Flask: declaring gunicorn gives no reloading command.
  EXPECT_FALSE(python_dev(target, {"gunicorn"}).has_value());
}

}  // namespace
}  // namespace tessan::ecosystems::plan
