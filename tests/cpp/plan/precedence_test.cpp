// The one precedence rule of a deploy plan, fed with hand-built deploy
// files: platform configuration > Procfile > compose > Dockerfile > the
// package's scripts > the ecosystem's defaults, development files deciding
// nothing, and the losers kept as evidence.
#include <gtest/gtest.h>

#include "diag/diagnostics.h"
#include "ecosystems/plan/commands.h"
#include "ecosystems/plan/plans.h"
#include "ecosystems/plan/precedence.h"

namespace tessan::ecosystems::plan {
namespace {

using model::DeployFile;
using model::DeployProcess;

// Builds one deploy process from a name, its command text and an optional application directory;
// `argv` and `cwd` stay at their defaults, so tests that need them set them by hand.
DeployProcess process(std::string name, std::string command, std::optional<std::string> app = std::nullopt) {
  DeployProcess p;
  p.name = std::move(name);
  p.command = std::move(command);
  p.application_dir = std::move(app);
  return p;
}

// Builds one deploy file; `role` defaults to "deploy", so only files passed another role, such as
// "development", are set apart, and `ports` defaults to none.
DeployFile file(std::string path, std::string kind, std::optional<std::string> app,
                std::vector<DeployProcess> processes, std::vector<uint32_t> ports = {}, std::string role = "deploy") {
  DeployFile f;
  f.path = std::move(path);
  f.kind = std::move(kind);
  f.role = std::move(role);
  f.application_dir = std::move(app);
  f.processes = std::move(processes);
  f.ports = std::move(ports);
  return f;
}

/// The plan of an application in `api` with Python-like defaults.
model::Application planned(const std::vector<DeployFile>& files, std::optional<uint32_t>* seen_port = nullptr) {
  model::Application app;
  app.application_dir = "api";
  plan_for(app, files, [&](std::optional<uint32_t> port) -> std::optional<EcosystemPlan> {
    if (seen_port) *seen_port = port;
    EcosystemPlan defaults;
    defaults.defaults.plan.install = command_of_words({"pip", "install", "."}, "api", "package-manager");
    defaults.defaults.plan.start =
        command_of_words({"gunicorn", "app:app", "--bind", "0.0.0.0:" + std::to_string(port.value_or(8000))}, "api",
                         "framework-default");
    defaults.defaults.plan.serves = "server";
    // The default plan names 8000 whatever port it was built for; the first test expects the
    // deploy files' 10000 to replace it in the finished plan.
    defaults.defaults.plan.port = 8000;
    defaults.defaults.plan.port_source = "framework-default";
    return defaults;
  });
  return app;
}

// Four deploy files of different kinds for the same application: the Procfile gives start and
// release ahead of compose and the Dockerfile, render.yaml gives build, and install falls to the
// defaults because no file names one.
TEST(PlanPrecedence, PlatformConfigThenProcfileThenComposeThenDockerfile) {
  const std::vector<DeployFile> files = {
      file("api/Dockerfile", "dockerfile", "api", {process("runtime", "uvicorn app:app --port 80")}, {80}),
      file("compose.yaml", "compose", std::nullopt, {process("api", "uvicorn app:app --port 9000", "api")}),
      file("api/Procfile", "procfile", "api",
           {process("web", "gunicorn app:app"), process("release", "flask db upgrade"),
            process("worker", "celery -A app worker")}),
      file("render.yaml", "render", "api", {process("build", "pip install -r requirements.txt")}, {10000}),
  };
  std::optional<uint32_t> port;
  const model::Application app = planned(files, &port);
  const model::DeployPlan& plan = app.deploy;
  // Stops the test before the dereferences below when any of the four steps is empty.
  ASSERT_TRUE(plan.start && plan.release && plan.build && plan.install);
  EXPECT_EQ(plan.start->command, "gunicorn app:app");
  EXPECT_EQ(plan.start->source, "procfile");
  EXPECT_EQ(plan.start->source_path, "api/Procfile");
  EXPECT_EQ(plan.release->command, "flask db upgrade");
  // The render.yaml process named "build" becomes the build step, recorded under the source
  // "platform-config" rather than the file's kind.
  EXPECT_EQ(plan.build->source, "platform-config");
  EXPECT_EQ(plan.install->source, "package-manager");
  // The platform's port decides, and the defaults are built for it.
  EXPECT_EQ(plan.port, 10000u);
  EXPECT_EQ(plan.port_source, "platform-config");
  EXPECT_EQ(port, 10000u);
  EXPECT_EQ(plan.serves, "server");
  // The commands of lower deploy files stay as evidence; the default does not.
  std::vector<std::string> losers;
  // Only evidence of kind "deploy-plan" is collected, each written as "path: detail" so the file
  // and the reason show together.
  for (const auto& e : app.evidence) {
    if (e.kind == "deploy-plan") losers.push_back(e.path + ": " + e.detail);
  }
  // The expected order is the Dockerfile's port, the Dockerfile's start and then compose's start.
  // The winning files and the default start from the callback leave no entry.
  EXPECT_EQ(losers, (std::vector<std::string>{
                        "api/Dockerfile: port 80 not used: platform-config decides 10000",
                        "api/Dockerfile: start `uvicorn app:app --port 80` not used: api/Procfile decides "
                        "`gunicorn app:app`",
                        "compose.yaml: start `uvicorn app:app --port 9000` not used: api/Procfile decides "
                        "`gunicorn app:app`",
                    }));
}

// The development Dockerfile, the Procfile and compose process of `web`, compose's `db` process
// without an application, and gunicorn.conf.py's port 7000 all leave the plan at the defaults.
TEST(PlanPrecedence, DevelopmentFilesAndOtherApplicationsDecideNothing) {
  const std::vector<DeployFile> files = {
      file("api/Dockerfile.dev", "dockerfile", "api", {process("dev", "flask run")}, {5000}, "development"),
      file("web/Procfile", "procfile", "web", {process("web", "node server.js")}, {3000}),
      file("compose.yaml", "compose", std::nullopt, {process("db", "postgres"), process("web", "node x", "web")}),
      file("gunicorn.conf.py", "gunicorn", "api", {}, {7000}),
  };
  const model::DeployPlan plan = planned(files).deploy;
  ASSERT_TRUE(plan.start);
  EXPECT_EQ(plan.start->source, "framework-default");
  // The port in argv shows the defaults were built for 8000 or for no port, not for 5000, 3000 or
  // 7000 from the files above.
  EXPECT_EQ(plan.start->argv, (std::vector<std::string>{"gunicorn", "app:app", "--bind", "0.0.0.0:8000"}));
  EXPECT_EQ(plan.port, 8000u);
  EXPECT_EQ(plan.port_source, "framework-default");
}

// A Dockerfile process that carries its own word list keeps it as the start argv, and
// netlify.toml's "publish" process names the output directory inside the application.
TEST(PlanPrecedence, DockerfileCommandKeepsItsListAndPlatformPublishNamesTheOutput) {
  DeployProcess cmd = process("final", "node dist/main.js");
  cmd.argv = std::vector<std::string>{"node", "dist/main.js"};
  cmd.cwd = "api";
  const std::vector<DeployFile> files = {
      file("api/Dockerfile", "dockerfile", "api", {cmd}),
      file("netlify.toml", "netlify", "api", {process("publish", "public/"), process("build", "npm run build")}),
  };
  const model::DeployPlan plan = planned(files).deploy;
  ASSERT_TRUE(plan.start && plan.build);
  EXPECT_EQ(plan.start->argv, (std::vector<std::string>{"node", "dist/main.js"}));
  EXPECT_EQ(plan.start->source, "dockerfile");
  EXPECT_EQ(plan.build->source, "platform-config");
  // "public/" is joined to the application directory "api"; the trailing slash is dropped, as
  // `join_dir(".", "./dist/")` gives "dist" below.
  EXPECT_EQ(plan.output_dir, "api/public");
}

TEST(PlanPrecedence, ShellTextsHaveNoArgv) {
  const std::vector<DeployFile> files = {
      file("api/Procfile", "procfile", "api",
           {process("web", "cd src && gunicorn app:app --bind 0.0.0.0:$PORT"),
            process("release", std::string("python manage.py migrate\0x", 29))}),
  };
  const model::DeployPlan plan = planned(files).deploy;
  ASSERT_TRUE(plan.start && plan.release);
  // The start text uses `&&` and `$PORT`, so it is kept only as shell text; the release text gets
  // no word list either.
  EXPECT_FALSE(plan.start->argv.has_value());
  EXPECT_FALSE(plan.release->argv.has_value());
}

// With a callback that returns no ecosystem plan, only the Procfile's process fills the plan, and
// install and port stay empty.
TEST(PlanPrecedence, WithoutEcosystemDefaultsOnlyDeployFilesSpeak) {
  model::Application app;
  app.application_dir = ".";
  plan_for(app, {file("Procfile", "procfile", ".", {process("web", "./server")})},
           [](std::optional<uint32_t>) { return std::optional<EcosystemPlan>(); });
  ASSERT_TRUE(app.deploy.start);
  EXPECT_EQ(app.deploy.start->command, "./server");
  EXPECT_FALSE(app.deploy.install.has_value());
  EXPECT_FALSE(app.deploy.port.has_value());
}

// A diagnostic attached to the default start is reported only when that start wins, while the
// ecosystem's other diagnostics are reported every time.
TEST(PlanPrecedence, AWarningAboutTheDefaultStartStandsOnlyWhenThatStartIsChosen) {
  // Plans an application at "." whose defaults carry one start diagnostic and one general
  // diagnostic, and returns the codes of the application's diagnostics in order.
  const auto codes = [](const std::vector<DeployFile>& files) {
    model::Application app;
    app.application_dir = ".";
    plan_for(app, files, [](std::optional<uint32_t>) {
      EcosystemPlan defaults;
      defaults.defaults.plan.start = command_of_words({"gunicorn", "app:app"}, ".", "framework-default");
      defaults.start_diagnostics.push_back(diag::of("TS309", {"app:app", "gunicorn"}, "requirements.txt"));
      defaults.diagnostics.push_back(diag::of("TS602", {"x"}));
      return std::optional<EcosystemPlan>(defaults);
    });
    std::vector<std::string> out;
    for (const auto& d : app.diagnostics) out.push_back(d.code);
    return out;
  };
  // With no deploy files both codes appear, the general one first.
  EXPECT_EQ(codes({}), (std::vector<std::string>{"TS602", "TS309"}));
  // The Procfile's web process takes the start, so only the general diagnostic is left.
  EXPECT_EQ(codes({file("Procfile", "procfile", ".", {process("web", "gunicorn app:app -w 4")})}),
            std::vector<std::string>{"TS602"});
}

// A word made only of characters a shell keeps unchanged stays bare. Anything else is wrapped in
// single quotes, with an inner quote written as `'\''` and the empty word as `''`. `join_dir`
// drops a "." base, a leading "./" and a trailing "/".
TEST(ShellWords, QuotesOnlyWhatAShellWouldChange) {
  EXPECT_EQ(shell_quote("@scope/web"), "@scope/web");
  EXPECT_EQ(shell_quote("m:create_app()"), "'m:create_app()'");
  EXPECT_EQ(shell_quote("it's"), "'it'\\''s'");
  EXPECT_EQ(shell_quote(""), "''");
  EXPECT_EQ(shell_quote("$HOME"), "'$HOME'");
  EXPECT_EQ(join_dir(".", "./dist/"), "dist");
  EXPECT_EQ(join_dir("web", "."), "web");
  EXPECT_EQ(join_dir("web", "build"), "web/build");
}

}  // namespace
}  // namespace tessan::ecosystems::plan
