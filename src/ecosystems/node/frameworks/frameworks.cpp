#include "ecosystems/node/frameworks/frameworks.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <set>
#include <string>

#include "ecosystems/node/scripts.h"
#include "lib/text/utf8.h"

namespace tessan::ecosystems::node::frameworks {
namespace {

/// One row of the dependency table.
struct Row {
  std::string_view name;  ///< signal name, lower case with hyphens
  std::string_view kind;
  /// Signal packages, separated by spaces; each one declared adds its
  /// dependency text ("dependencies:next@^15.2", which carries the declared
  /// version) as evidence.
  std::string_view packages;
  /// The framework's configuration files beside package.json, separated by
  /// spaces: an exact file name, or a stem followed by "." and one of js,
  /// mjs, cjs, ts, mts, cts.
  std::string_view configs = {};
  /// The dependency counts only together with one of the configuration files.
  bool needs_config = false;
  /// Configuration files found add "config:{path}" evidence. The first rows
  /// predate this and keep their evidence as it was.
  bool cites_config = false;
  /// Signals this one outranks when both are present, separated by spaces.
  std::string_view builds_on = {};
  /// The programs of the framework's command-line tool, separated by spaces.
  std::string_view programs = {};
};

// The technologies a package's dependencies show. Kinds: "framework" (a
// meta-framework, site generator or application toolchain: primary),
// "server-framework" (an HTTP server framework: primary unless outranked),
// "ui" (a UI library: supporting, or the fallback primary of a package that
// builds without a framework), "dev-tool" (supporting only). A configuration
// file alone never makes a signal: only the dependency does. Beside these
// rows: the languages, "vite" ("build-tool"), "inertia" ("integration"), and
// "static-site" (kind "static-site"), the fallback for a bare index.html.
constexpr Row kRows[] = {
    {"astro", "framework", "astro", "astro.config", false, false, {}, "astro"},
    {"nextjs", "framework", "next", "next.config", false, false, {}, "next"},
    {"nuxt", "framework", "nuxt", "nuxt.config", false, false, {}, "nuxt nuxi"},
    {"remix", "framework", "@remix-run/dev", "remix.config vite.config", false, false, {}, "remix"},
    {"solidstart", "framework", "@solidjs/start", "app.config"},
    {"sveltekit", "framework", "@sveltejs/kit", "svelte.config"},
    {"tanstack-start", "framework", "@tanstack/react-start @tanstack/solid-start @tanstack/start",
     "app.config vite.config"},
    // Angular libraries and the packages of a workspace's projects declare
    // @angular/core too; the application is the one with angular.json.
    {"angular", "framework", "@angular/core", "angular.json", true, true, {}, "ng"},
    {"create-react-app", "framework", "react-scripts", "", false, true},
    {"docusaurus", "framework", "@docusaurus/core", "docusaurus.config", false, true, {}, "docusaurus"},
    {"eleventy", "framework", "@11ty/eleventy", ".eleventy eleventy.config", false, true, {}, "eleventy @11ty/eleventy"},
    {"ember", "framework", "ember-cli ember-source", "ember-cli-build", false, true, {}, "ember"},
    {"expo", "framework", "expo", "app.json app.config", false, true},
    {"gatsby", "framework", "gatsby", "gatsby-config gatsby-node", false, true, {}, "gatsby"},
    {"hexo", "framework", "hexo", "_config.yml", false, true, {}, "hexo"},
    {"qwik-city", "framework", "@builder.io/qwik-city @qwik.dev/router", "vite.config", false, true},
    {"react-router", "framework", "@react-router/dev", "react-router.config", false, true, {}, "react-router"},
    {"vitepress", "framework", "vitepress", "", false, true},
    {"vuepress", "framework", "vuepress @vuepress/cli", "", false, true},
    {"adonisjs", "server-framework", "@adonisjs/core", "adonisrc .adonisrc.json", false, true},
    {"express", "server-framework", "express", "", false, true},
    {"fastify", "server-framework", "fastify", "", false, true, {}, "fastify"},
    {"hono", "server-framework", "hono", "", false, true},
    {"koa", "server-framework", "koa", "", false, true},
    {"nestjs", "server-framework", "@nestjs/core", "nest-cli.json", false, true, "express fastify", "nest"},
    {"nitro", "server-framework", "nitropack nitro", "nitro.config", false, true, {}, "nitro nitropack"},
    {"react", "ui", "react"},
    {"vue", "ui", "vue"},
    {"svelte", "ui", "svelte"},
    {"solid-js", "ui", "solid-js"},
    {"lit", "ui", "lit"},
    {"preact", "ui", "preact"},
    {"storybook", "dev-tool", "storybook @storybook/cli", "", false, true},
};

/// Calls `each` with every space-separated word of `list`.
template <typename F>
void for_each_word(std::string_view list, F each) {
  size_t pos = 0;
  while (pos < list.size()) {
    size_t end = list.find(' ', pos);
    if (end == std::string_view::npos) end = list.size();
    if (end > pos) each(list.substr(pos, end - pos));
    pos = end + 1;
  }
}

bool matches_config(std::string_view file_name, std::string_view stem) {
  if (file_name == stem) return true;
  static constexpr std::string_view kExtensions[] = {"js", "mjs", "cjs", "ts", "mts", "cts"};
  if (file_name.size() <= stem.size() + 1 || file_name.substr(0, stem.size()) != stem ||
      file_name[stem.size()] != '.') {
    return false;
  }
  std::string_view extension = file_name.substr(stem.size() + 1);
  return std::find(std::begin(kExtensions), std::end(kExtensions), extension) != std::end(kExtensions);
}

/// The row's configuration files among the direct files, in path order.
std::vector<std::string_view> row_configs(const Row& row, const PackageFiles& files) {
  std::vector<std::string_view> out;
  if (row.configs.empty()) return out;
  for (std::string_view path : files.direct_files) {
    std::string_view name = file_name_of(path);
    bool found = false;
    for_each_word(row.configs, [&](std::string_view stem) { found = found || matches_config(name, stem); });
    if (found) out.push_back(path);
  }
  return out;
}

bool is_development_only(std::string_view evidence) { return evidence.starts_with("devDependencies:"); }

const Row* find_row(std::string_view name) {
  for (const Row& row : kRows) {
    if (row.name == name) return &row;
  }
  return nullptr;
}

/// The table's packages (all written in lower case) that the manifest
/// declares in any dependency group, whatever the case of its spelling: one
/// pass over the manifest rather than one per package of the table.
std::vector<std::string_view> declared_table_packages(const PackageManifest& manifest) {
  static const std::set<std::string, std::less<>> table = [] {
    std::set<std::string, std::less<>> names;
    for (const Row& row : kRows) for_each_word(row.packages, [&](std::string_view p) { names.emplace(p); });
    return names;
  }();
  std::vector<std::string_view> out;
  std::string lower;
  for (const StringMap* group : {&manifest.dependencies, &manifest.dev_dependencies, &manifest.optional_dependencies}) {
    for (const auto& [name, version] : *group) {
      lower.assign(name);
      for (char& c : lower) c = text::ascii_lower(c);
      if (auto found = table.find(lower); found != table.end()) out.push_back(*found);
    }
  }
  return out;
}

/// The first script (in name order) running each program the scripts run.
using ProgramScripts = std::map<std::string_view, std::string_view>;

ProgramScripts program_scripts(const PackageManifest& manifest) {
  ProgramScripts out;
  for (const auto& [name, script] : manifest.scripts) {
    for (const auto& words : script_commands(script)) out.emplace(words[0], name);
  }
  return out;
}

/// The name of a script that runs one of the row's programs, or empty.
std::string_view script_running_row(const Row& row, const ProgramScripts& programs) {
  std::string_view found;
  for_each_word(row.programs, [&](std::string_view program) {
    if (auto it = programs.find(program); found.empty() && it != programs.end()) found = it->second;
  });
  return found;
}

/// A configuration file of the row and a script running its program show
/// the framework even where the package declares none of its packages: the
/// workspace root declares them for every member.
void detect_undeclared_row(const Row& row, const PackageFiles& files, const ProgramScripts& programs,
                           SignalMap& map) {
  if (row.programs.empty() || row.configs.empty()) return;
  const std::string_view script = script_running_row(row, programs);
  if (script.empty()) return;
  const std::vector<std::string_view> configs = row_configs(row, files);
  if (configs.empty()) return;
  for (std::string_view path : configs) add_signal(map, row.name, row.kind, "config:" + std::string(path));
  add_signal(map, row.name, row.kind, "script:" + std::string(script));
}

void detect_row(const Row& row, const PackageManifest& manifest, const PackageFiles& files,
                const std::vector<std::string_view>& declared, const ProgramScripts& programs, SignalMap& map) {
  // Most rows name no declared package: that is settled before the
  // configuration files are looked for.
  bool any = false;
  for_each_word(row.packages, [&](std::string_view package) {
    any = any || std::find(declared.begin(), declared.end(), package) != declared.end();
  });
  if (!any) return detect_undeclared_row(row, files, programs, map);
  std::vector<std::string_view> configs = row_configs(row, files);
  if (row.needs_config && configs.empty()) return;
  // Only the rows that can make an application are refined by how the
  // package uses them; a UI library stays a fact about the package.
  bool refined = row.kind == "framework" || row.kind == "server-framework";
  std::vector<std::string> evidence;
  bool runtime = false;
  for_each_word(row.packages, [&](std::string_view package) {
    auto text = direct_dependency_evidence(manifest, package);
    if (!text) return;
    if (refined && serves_library(manifest, package, *text, !configs.empty())) return;
    runtime = runtime || !is_development_only(*text);
    evidence.push_back(std::move(*text));
  });
  if (evidence.empty()) return;
  for (std::string& text : evidence) add_signal(map, row.name, row.kind, std::move(text));
  if (row.cites_config) {
    for (std::string_view path : configs) add_signal(map, row.name, row.kind, "config:" + std::string(path));
  }
  if (row.kind != "server-framework") return;
  // The framework's own configuration or command builds or runs the server
  // (Nitro's usual place is among the development dependencies).
  const bool own_tooling = !configs.empty() || !script_running_row(row, programs).empty();
  SignalEntry& entry = map.find(row.name)->second;
  // A server only among the development dependencies runs tests or a
  // development proxy; the application does not run on it.
  if (!runtime && !own_tooling) entry.outranked = true;
  if (!own_tooling && !has_start_command(manifest, files)) entry.tentative = true;
}

}  // namespace

void detect(const PackageManifest& manifest, const PackageFiles& files, SignalMap& map) {
  const std::vector<std::string_view> declared = declared_table_packages(manifest);
  // The rows naming each package or program of the table, so that only the
  // rows of the declared packages and of the programs the scripts run are
  // looked at, still in table order.
  static const std::map<std::string_view, std::vector<size_t>> rows_of = [] {
    std::map<std::string_view, std::vector<size_t>> rows;
    for (size_t i = 0; i < std::size(kRows); ++i) {
      for_each_word(kRows[i].packages, [&](std::string_view p) { rows[p].push_back(i); });
    }
    return rows;
  }();
  static const std::map<std::string_view, std::vector<size_t>> rows_running = [] {
    std::map<std::string_view, std::vector<size_t>> rows;
    for (size_t i = 0; i < std::size(kRows); ++i) {
      for_each_word(kRows[i].programs, [&](std::string_view p) { rows[p].push_back(i); });
    }
    return rows;
  }();
  std::vector<size_t> rows;
  for (std::string_view package : declared) {
    const auto found = rows_of.find(package);
    if (found != rows_of.end()) rows.insert(rows.end(), found->second.begin(), found->second.end());
  }
  const ProgramScripts programs = program_scripts(manifest);
  for (const auto& [program, script] : programs) {
    const auto found = rows_running.find(program);
    if (found != rows_running.end()) rows.insert(rows.end(), found->second.begin(), found->second.end());
  }
  if (rows.empty()) return;
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  for (size_t i : rows) detect_row(kRows[i], manifest, files, declared, programs, map);
}

bool is_published(const PackageManifest& manifest) { return !manifest.is_private && manifest.declares_entry; }

bool is_peer(const PackageManifest& manifest, std::string_view package) {
  // The table's packages are written in lower case, like the peer names.
  return std::binary_search(manifest.peer_names.begin(), manifest.peer_names.end(), package);
}

bool serves_library(const PackageManifest& manifest, std::string_view package, std::string_view evidence,
                    bool has_config) {
  if (is_peer(manifest, package)) return true;
  // A command-line tool runs the framework for its user (a generator, a
  // development server); it deploys the framework only with a
  // configuration and a build of its own.
  if (manifest.declares_bin) return !(has_config && manifest.scripts.contains("build"));
  // Exports and no scripts at all: a module other packages import, such as
  // a shared test helper of a framework's monorepo.
  if (manifest.declares_exports && manifest.scripts.empty()) return true;
  if (!is_development_only(evidence)) return false;
  return is_published(manifest);
}

bool has_start_command(const PackageManifest& manifest, const PackageFiles& files) {
  for (const auto& [name, script] : manifest.scripts) {
    // `start:prod`, `dev:server` and the like name a way of starting too.
    const std::string_view stem = std::string_view(name).substr(0, name.find(':'));
    if ((stem == "start" || stem == "dev" || stem == "serve") && !delegates_to_members(manifest.scripts, name)) {
      return true;
    }
  }
  // `npm start` runs `node server.js` when the package has no start script.
  return std::any_of(files.direct_files.begin(), files.direct_files.end(),
                     [](std::string_view path) { return file_name_of(path) == "server.js"; });
}

bool peers_on_known_technology(const PackageManifest& manifest) {
  if (manifest.peer_names.empty()) return false;
  // One pass over the peers, however many a package declares, each looked
  // up among the table's packages (all written in lower case).
  static const std::set<std::string, std::less<>> known = [] {
    std::set<std::string, std::less<>> names;
    for (const Row& row : kRows) {
      if (row.kind != "dev-tool") for_each_word(row.packages, [&](std::string_view p) { names.emplace(p); });
    }
    return names;
  }();
  return std::any_of(manifest.peer_names.begin(), manifest.peer_names.end(),
                     [](const std::string& name) { return known.contains(name); });
}

void mark_outranked(SignalMap& map) {
  bool has_framework = std::any_of(map.begin(), map.end(), [](const auto& s) { return s.second.kind == "framework"; });
  for (auto& [name, entry] : map) {
    // A meta-framework serves its own pages: a server beside it (Angular's
    // SSR server on Express, Nuxt on Nitro, a custom Next.js server) is part
    // of that application.
    if (entry.kind == "server-framework" && has_framework) entry.outranked = true;
    const Row* row = find_row(name);
    if (row == nullptr) continue;
    for_each_word(row->builds_on, [&](std::string_view under) {
      if (auto found = map.find(under); found != map.end()) found->second.outranked = true;
    });
  }
}

}  // namespace tessan::ecosystems::node::frameworks
