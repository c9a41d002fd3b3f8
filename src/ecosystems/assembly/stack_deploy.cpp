/*
 * Turns a stack project into a deploy plan by picking a row of default commands for its build
 * tool. row_key chooses the row: a static-site framework first (jekyll, then flutter, then hugo),
 * then "page" when there is no package manager, then a wrapper variant, otherwise the package
 * manager's own name. stack_deploy_plan looks the key up in kDefaults and builds each command with
 * command(), which fills in the build target and splits the text into words. It also resolves the
 * output directory against the project directory. A key with no row gives a default-constructed
 * plan.
 */
#include "ecosystems/assembly/stack_deploy.h"

#include <algorithm>

#include <cctype>

namespace tessan::ecosystems::assembly {

namespace {

/// One row per build tool (or static-site generator, found by its
/// framework). `{target}` stands for the project's build target; a row
/// whose texts name it applies them only when the target is known.
struct ToolDefaults {
  // Compared with row_key's result. Every key in the table is distinct, so find_if's first match
  // is the only one.
  std::string_view key;
  // An empty text here yields no command for that step.
  std::string_view install;
  std::string_view build;
  std::string_view start;
  std::string_view output_dir;
  std::string_view serves;
};

// Only the go-modules build and the cargo start use `{target}`. Without a usable target, those
// steps are left out while the row's other steps remain.
constexpr ToolDefaults kDefaults[] = {
    {"go-modules", "go mod download", "go build -o app {target}", "./app", "", "server"},
    {"composer", "composer install --no-dev", "", "", "", "server"},
    {"bundler", "bundle install", "", "", "", "server"},
    {"maven", "", "mvn -DskipTests package", "", "", "server"},
    {"maven-wrapper", "", "./mvnw -DskipTests package", "", "", "server"},
    {"gradle", "", "gradle build", "", "", "server"},
    {"gradle-wrapper", "", "./gradlew build", "", "", "server"},
    {"cargo", "", "cargo build --release", "./target/release/{target}", "", "server"},
    {"dotnet", "", "dotnet publish -c Release", "", "", "server"},
    {"mix", "mix deps.get", "mix release", "", "", "server"},
    {"jekyll", "bundle install", "bundle exec jekyll build", "", "_site", "static"},
    {"flutter", "flutter pub get", "flutter build web", "", "build/web", "static"},
    {"hugo", "", "hugo", "", "public", "static"},
    {"page", "", "", "", ".", "static"},
};

std::string_view row_key(const stacks::RawStackProject& project) {
  // The order of this list decides ties: a project with both jekyll and hugo frameworks takes the
  // jekyll row.
  for (std::string_view site : {"jekyll", "flutter", "hugo"}) {
    if (std::any_of(project.frameworks.begin(), project.frameworks.end(),
                    [&](const stacks::RawFramework& f) { return f.name == site; })) {
      return site;
    }
  }
  // No package manager means a plain page, served from the project directory itself.
  if (project.package_manager.empty()) return "page";
  // tool_wrapper only changes maven and gradle; other managers ignore it.
  if (project.tool_wrapper && project.package_manager == "maven") return "maven-wrapper";
  if (project.tool_wrapper && project.package_manager == "gradle") return "gradle-wrapper";
  return project.package_manager;
}

// Splits on single spaces only. A run of spaces yields no empty words because of the end > start
// check: "go  build" gives ["go", "build"].
std::vector<std::string> words(std::string_view text) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(' ', start);
    if (end == std::string_view::npos) end = text.size();
    if (end > start) out.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

/// The command of a row's text, or nothing when the text is empty or needs
/// a target the project lacks (or one a shell would read specially).
std::optional<model::Command> command(std::string_view text, const stacks::RawStackProject& project,
                                      std::string_view source) {
  if (text.empty()) return std::nullopt;
  std::string filled(text);
  // Only the first `{target}` is replaced; no row text holds more than one.
  if (const size_t at = filled.find("{target}"); at != std::string::npos) {
    if (!project.build_target) return std::nullopt;
    const std::string& target = *project.build_target;
    // The target must be non-empty and made only of letters, digits, '.', '/', '_' and '-'.
    // "./cmd/server" passes. "my app" fails, so the whole command is absent rather than split
    // wrongly.
    const bool plain = !target.empty() && std::all_of(target.begin(), target.end(), [](char c) {
      return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '/' || c == '_' || c == '-';
    });
    if (!plain) return std::nullopt;
    // 8 is the length of "{target}".
    filled.replace(at, 8, target);
  }
  model::Command c;
  c.argv = words(filled);
  c.command = std::move(filled);
  // Every command runs in the project's own directory.
  c.cwd = project.dir;
  c.source = std::string(source);
  return c;
}

}  // namespace

model::DeployPlan stack_deploy_plan(const stacks::RawStackProject& project) {
  model::DeployPlan plan;
  const std::string_view key = row_key(project);
  const auto row = std::find_if(std::begin(kDefaults), std::end(kDefaults),
                                [&](const ToolDefaults& r) { return r.key == key; });
  // An unknown package manager matches no row and leaves the plan empty, with no serves value.
  if (row == std::end(kDefaults)) return plan;
  // On static rows the build is credited to the framework; on server rows it is credited to the
  // package manager. A start is always "inferred".
  const bool site = row->serves == "static";
  plan.install = command(row->install, project, "package-manager");
  plan.build = command(row->build, project, site ? "framework-default" : "package-manager");
  plan.start = command(row->start, project, "inferred");
  if (!row->output_dir.empty()) {
    // "." means the project directory itself. A root project keeps the row's directory as is
    // ("_site"). Otherwise the two are joined: "docs" with "_site" gives "docs/_site".
    plan.output_dir = row->output_dir == "." ? project.dir
                      : project.dir == "." ? std::string(row->output_dir)
                                           : project.dir + "/" + std::string(row->output_dir);
  }
  plan.serves = std::string(row->serves);
  return plan;
}

}  // namespace tessan::ecosystems::assembly
