/*
 * Turns the first row of `kRows` whose name is among a package's technologies into
 * `FrameworkDefaults`: how it serves, its output directory, its start command and its port. The
 * row's refine function may then override these from a config file read as tokens, the `build`
 * script, or angular.json. It adds deploy-plan evidence where a value was derived or is uncertain.
 * `framework_defaults` drops the start command and the port for static output last, after
 * refinement.
 */
#include "ecosystems/plan/node_frameworks.h"

#include <algorithm>
#include <array>

#include "diag/diagnostics.h"
#include "ecosystems/plan/config_literals.h"
#include "fileset/paths.h"
#include "lib/json/json.h"

namespace tessan::ecosystems::plan {

namespace {

using Refine = void (*)(const fileset::FileSet&, const node::RawNodePackage&, FrameworkDefaults&);

// Empty views mean "none" (through `text_or_none`), and a port of 0 means none.
struct Row {
  std::string_view name;  ///< the technology name
  std::string_view serves;
  std::string_view output_dir;
  std::string_view start = {};
  uint32_t port = 0;
  Refine refine = nullptr;
};

// The order decides between several config files: `vite.config.ts` wins over `vite.config.js`.
constexpr std::array<std::string_view, 6> kScriptExtensions = {"ts", "mts", "cts", "js", "mjs", "cjs"};

/// The first listed `<stem>.<ext>` of the package, by extension order.
std::optional<std::string> config_file(const fileset::FileSet& files, const node::RawNodePackage& package,
                                       std::string_view stem) {
  for (std::string_view ext : kScriptExtensions) {
    std::string path = fileset::path_in_record_dir(package.dir, std::string(stem) + "." + std::string(ext));
    if (files.contains(path)) return path;
  }
  return std::nullopt;
}

bool declares(const node::RawNodePackage& package, std::string_view name) {
  // Only dependencies and devDependencies are looked at.
  for (const node::StringMap* group : {&package.dependencies, &package.dev_dependencies}) {
    if (group->find(name) != group->end()) return true;
  }
  return false;
}

model::Evidence plan_evidence(std::string path, std::string detail) {
  return model::Evidence{"deploy-plan", std::move(path), std::nullopt, std::move(detail)};
}

/// Reads `path` of the configuration at `config` into `value`: a literal
/// replaces the default; a value that is not one keeps the default, and
/// the evidence says which was kept and why.
void read_setting(const fileset::FileSet& files, const std::optional<std::string>& config,
                  const std::vector<std::string_view>& path, std::string_view dotted,
                  std::optional<std::string>& value, FrameworkDefaults& defaults) {
  // With no config file, or one that cannot be read, the value is left as it was and no evidence
  // is added.
  if (!config) return;
  const auto text = files.read_str(*config);
  if (!text) return;
  const ConfigSetting setting = config_setting(*text, path);
  // The first literal replaces the default even when other settings make it uncertain. `outDir:
  // "out"` followed by `outDir: "build"` gives "out" with evidence.
  if (setting.literal) value = setting.literal;
  if (setting.uncertain) {
    defaults.evidence.push_back(plan_evidence(
        *config, setting.literal
                     ? diag::fill("`{}` is set more than once or not only to a literal; `{}` is the first literal",
                                  {dotted, *setting.literal})
                     : diag::fill("`{}` is not a literal; the default `{}` is assumed, with less certainty",
                                  {dotted, value.value_or("")})));
  }
}

void refine_vite(const fileset::FileSet& files, const node::RawNodePackage& package, FrameworkDefaults& d) {
  read_setting(files, config_file(files, package, "vite.config"), {"build", "outDir"}, "build.outDir", d.output_dir,
               d);
}

void refine_next(const fileset::FileSet& files, const node::RawNodePackage& package, FrameworkDefaults& d) {
  const auto config = config_file(files, package, "next.config");
  std::optional<std::string> output;
  // `distDir` is read first so that both `output` branches below build on it.
  read_setting(files, config, {"distDir"}, "distDir", d.output_dir, d);
  read_setting(files, config, {"output"}, "output", output, d);
  if (output == "export") {
    // A static export goes to `out`, or to `distDir` when one is set.
    if (d.output_dir == ".next") d.output_dir = "out";
    d.serves = "static";
    d.start.reset();
    d.port.reset();
  } else if (output == "standalone") {
    // With `distDir: "build"`, this gives "node build/standalone/server.js".
    d.start = "node " + d.output_dir.value_or(".next") + "/standalone/server.js";
  }
}

void refine_astro(const fileset::FileSet& files, const node::RawNodePackage& package, FrameworkDefaults& d) {
  const auto config = config_file(files, package, "astro.config");
  read_setting(files, config, {"outDir"}, "outDir", d.output_dir, d);
  const auto text = config ? files.read_str(*config) : std::nullopt;
  // `present()` is also true for a non-literal value such as `adapter: node({...})`, which is all
  // that matters here.
  const bool adapter = text && config_setting(*text, {"adapter"}).present();
  // Only the Node adapter makes a server that runs here; the others build
  // for their platform's own runtime.
  if (adapter && declares(package, "@astrojs/node")) {
    d.serves = "server";
    // With the default outDir this is "node ./dist/server/entry.mjs", on port 4321.
    d.start = "node ./" + d.output_dir.value_or("dist") + "/server/entry.mjs";
    d.port = 4321;
  } else if (adapter) {
    // The row's "static" is dropped, but the output directory is kept.
    d.serves.reset();
  }
}

void refine_sveltekit(const fileset::FileSet& files, const node::RawNodePackage& package, FrameworkDefaults& d) {
  const auto config = config_file(files, package, "svelte.config");
  const auto text = config ? files.read_str(*config) : std::nullopt;
  const std::vector<std::string> adapters =
      text ? literals_starting_with(*text, "@sveltejs/adapter-") : std::vector<std::string>{};
  // The first matching string literal in the file, in token order; an unrelated string with that
  // prefix counts too.
  const std::string adapter = adapters.empty() ? "" : adapters.front();
  if (adapter == "@sveltejs/adapter-node") {
    // `out` is read only for the Node adapter, over the row's "build" default, before `start` is
    // built from it.
    read_setting(files, config, {"kit", "adapter", "out"}, "kit.adapter.out", d.output_dir, d);
    d.serves = "server";
    d.start = "node " + d.output_dir.value_or("build");
    d.port = 3000;
  } else if (adapter == "@sveltejs/adapter-static") {
    read_setting(files, config, {"kit", "adapter", "pages"}, "kit.adapter.pages", d.output_dir, d);
    d.serves = "static";
  } else {
    // adapter-auto and the platform adapters build for a platform.
    d.output_dir.reset();
    d.serves.reset();
    if (config) {
      d.evidence.push_back(plan_evidence(
          *config, adapter.empty() ? "no adapter named; the build's output depends on the platform"
                                   : diag::fill("adapter `{}` builds for its platform", {adapter})));
    }
  }
}

/// A build by `nuxt generate` pre-renders every page: static files under
/// `.output/public`, no server.
void refine_nuxt(const fileset::FileSet&, const node::RawNodePackage& package, FrameworkDefaults& d) {
  const auto build = package.scripts.find("build");
  if (build == package.scripts.end()) return;
  const std::string_view script = build->second;
  // A substring test, so "nuxi generate && echo done" also counts as a static build.
  if (script.find("nuxt generate") == std::string_view::npos && script.find("nuxi generate") == std::string_view::npos) {
    return;
  }
  d.serves = "static";
  d.output_dir = ".output/public";
}

void refine_remix(const fileset::FileSet& files, const node::RawNodePackage& package, FrameworkDefaults& d) {
  // The classic compiler writes `build/index.js`; the Vite plugin a
  // server and a client directory.
  if (!config_file(files, package, "vite.config")) d.start = "remix-serve ./build/index.js";
}

/// `vitepress build <dir>` in the build script names the site directory.
void refine_vitepress(const fileset::FileSet&, const node::RawNodePackage& package, FrameworkDefaults& d) {
  const auto build = package.scripts.find("build");
  if (build == package.scripts.end()) return;
  const std::string_view script = build->second;
  const std::string_view marker = "vitepress build ";
  const size_t at = script.find(marker);
  if (at == std::string_view::npos) return;
  const size_t start = at + marker.size();
  // The directory ends at the first space, `&`, `;`, `|` or newline: "vitepress build docs && x"
  // gives "docs/.vitepress/dist".
  size_t end = script.find_first_of(" &;|\n", start);
  if (end == std::string_view::npos) end = script.size();
  const std::string_view dir = script.substr(start, end - start);
  // An option such as `--outDir` or any quoted or variable text keeps the row's default. So does
  // "vitepress build" with nothing after it, since the marker ends in a space.
  if (!dir.empty() && dir.front() != '-' && dir.find_first_of("$`'\"\\") == std::string_view::npos) {
    d.output_dir = std::string(dir) + "/.vitepress/dist";
  }
}

/// The output of the browser build of `angular.json`'s default (or first
/// application) project: the application builder adds `browser`.
void refine_angular(const fileset::FileSet& files, const node::RawNodePackage& package, FrameworkDefaults& d) {
  const std::string path = fileset::path_in_record_dir(package.dir, "angular.json");
  const auto text = files.read_str(path);
  if (!text) return;
  const json::ParseResult parsed = json::parse(*text);
  const json::Value* projects = parsed.value.find("projects");
  if (!projects || !projects->is_object()) return;
  const json::Value* project = nullptr;
  std::string name;
  // `defaultProject` comes first. If it names no project, `find` gives no project and the loop
  // below picks one, overwriting `name`.
  if (const json::Value* fallback = parsed.value.find("defaultProject"); fallback && fallback->is_string()) {
    project = projects->find(fallback->text());
    name = fallback->text();
  }
  // The first member typed "application", in the order of the file.
  for (const auto& member : projects->members()) {
    if (project) break;
    const json::Value* type = member.value.find("projectType");
    if (type && type->is_string() && type->text() == "application") {
      project = &member.value;
      name = member.key;
    }
  }
  if (!project) return;
  const json::Value* architect = project->find("architect");
  // Either key may hold the targets.
  if (!architect) architect = project->find("targets");
  const json::Value* build = architect ? architect->find("build") : nullptr;
  if (!build) return;
  const json::Value* builder = build->find("builder");
  const bool application_builder =
      builder && builder->is_string() && builder->text().ends_with(":application");
  const json::Value* options = build->find("options");
  const json::Value* output = options ? options->find("outputPath") : nullptr;
  // Project "shop" with the application builder and no `outputPath` gives "dist/shop/browser".
  std::string base = "dist/" + name;
  std::string browser = application_builder ? "browser" : "";
  if (output && output->is_string()) {
    base = output->text();
  } else if (output && output->is_object()) {
    if (const json::Value* b = output->find("base"); b && b->is_string()) base = b->text();
    // An empty `browser` string leaves the base alone as the output directory.
    if (const json::Value* b = output->find("browser"); b && b->is_string()) browser = b->text();
  } else if (!application_builder) {
    return;
  }
  d.output_dir = browser.empty() ? base : base + "/" + browser;
  d.evidence.push_back(plan_evidence(path, diag::fill("output directory of project `{}`", {name})));
  // Server-side rendering adds a Node server beside the browser files.
  const json::Value* ssr = options ? options->find("ssr") : nullptr;
  // `ssr` counts when present and neither null nor false, so `true` or an object enables it. The
  // server path uses the base, not the browser directory: "node dist/shop/server/server.mjs".
  if (application_builder && ssr && !ssr->is_null() && !(ssr->is_bool() && !ssr->as_bool())) {
    d.serves = "server";
    d.start = "node " + base + "/server/server.mjs";
    d.port = 4000;
  }
}

// First row that the package's technologies name wins: meta-frameworks
// before the server frameworks they may run on, the bundler and a bare
// page last.
constexpr Row kRows[] = {
    {"nextjs", "server", ".next", "next start", 3000, refine_next},
    {"nuxt", "server", ".output", "node .output/server/index.mjs", 3000, refine_nuxt},
    {"sveltekit", "server", "build", {}, 0, refine_sveltekit},
    {"react-router", "server", "build", "react-router-serve ./build/server/index.js", 3000},
    {"remix", "server", "build", "remix-serve ./build/server/index.js", 3000, refine_remix},
    {"astro", "static", "dist", {}, 0, refine_astro},
    {"solidstart", "server", ".output", "node .output/server/index.mjs", 3000},
    // Their builds depend on the deployment preset: nothing is assumed,
    // and the bundler's static default below does not apply.
    {"tanstack-start", "", {}},
    {"qwik-city", "", {}},
    {"angular", "static", {}, {}, 0, refine_angular},
    {"create-react-app", "static", "build"},
    {"docusaurus", "static", "build"},
    {"gatsby", "static", "public"},
    {"vitepress", "static", ".vitepress/dist", {}, 0, refine_vitepress},
    {"eleventy", "static", "_site"},
    {"hexo", "static", "public"},
    {"ember", "static", "dist"},
    {"nestjs", "server", "dist", "node dist/main", 3000},
    {"nitro", "server", ".output", "node .output/server/index.mjs", 3000},
    {"adonisjs", "server", "build", "node build/bin/server.js", 3333},
    {"express", "server", {}, {}, 3000},
    {"fastify", "server", {}, {}, 3000},
    {"hono", "server", {}, {}, 3000},
    {"koa", "server", {}, {}, 3000},
    {"vite", "static", "dist", {}, 0, refine_vite},
    {"static-site", "static", "."},
};

// Maps a row's empty text to none.
std::optional<std::string> text_or_none(std::string_view text) {
  if (text.empty()) return std::nullopt;
  return std::string(text);
}

}  // namespace

std::optional<FrameworkDefaults> framework_defaults(const fileset::FileSet& files,
                                                    const node::RawNodePackage& package,
                                                    const std::vector<std::string>& technologies) {
  // Row order decides, not the order of `technologies`: {"vite", "react-router"} picks the
  // react-router row.
  for (const Row& row : kRows) {
    if (std::find(technologies.begin(), technologies.end(), row.name) == technologies.end()) continue;
    FrameworkDefaults d;
    d.framework = std::string(row.name);
    d.start = text_or_none(row.start);
    d.output_dir = text_or_none(row.output_dir);
    // "tanstack-start" and "qwik-city" have empty fields, so they give a framework with nothing
    // else set.
    d.serves = text_or_none(row.serves);
    // A row port of 0 leaves the port unset.
    if (row.port) d.port = row.port;
    if (row.refine) row.refine(files, package, d);
    // Applied after refinement, so an Astro build without an adapter, or a static SvelteKit build,
    // never keeps a start command or a port.
    if (d.serves == "static") {
      d.start.reset();
      d.port.reset();
    }
    return d;
  }
  // No row matched any of the technologies.
  return std::nullopt;
}

}  // namespace tessan::ecosystems::plan
