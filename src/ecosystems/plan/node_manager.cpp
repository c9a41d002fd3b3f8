/*
 * Turns a package's manager choice into concrete commands. node_site settles the manager, the yarn
 * generation and the workspace root once; node_install, node_run_script and node_run_program then
 * read only that NodeSite, with kManagers giving each manager's words. A member's install and
 * scripts run from the workspace root, while a dependency's program runs in the package's own
 * directory.
 */
#include "ecosystems/plan/node_manager.h"

#include <array>
#include <vector>

#include "ecosystems/plan/commands.h"
#include "fileset/paths.h"

namespace tessan::ecosystems::plan {

namespace {

// One manager's command words; locks are tried in array order, and an empty slot means the manager
// has a single lock file.
struct ManagerRow {
  std::string_view name;
  /// Lock files, any of which freezes the install.
  std::array<std::string_view, 2> locks;
  std::string_view frozen;  ///< the frozen install (yarn 2+ differs, below)
  std::string_view plain;
  std::string_view exec;  ///< runs a dependency's program
};

constexpr std::array<ManagerRow, 4> kManagers = {{
    {"npm", {"package-lock.json", "npm-shrinkwrap.json"}, "npm ci", "npm install", "npx"},
    {"pnpm", {"pnpm-lock.yaml", ""}, "pnpm install --frozen-lockfile", "pnpm install", "pnpm exec"},
    {"yarn", {"yarn.lock", ""}, "yarn install --frozen-lockfile", "yarn install", "yarn"},
    {"bun", {"bun.lock", "bun.lockb"}, "bun install --frozen-lockfile", "bun install", "bunx"},
}};
constexpr std::string_view kModernYarnFrozen = "yarn install --immutable";

const ManagerRow& manager_row(std::string_view name) {
  for (const ManagerRow& row : kManagers) {
    if (row.name == name) return row;
  }
  // An unknown name falls back to the npm row, so node_site turns an unknown manager into npm and
  // every later lookup finds a row.
  return kManagers[0];
}

/// The major version of a `packageManager` version text, when it starts
/// with digits.
std::optional<unsigned> major_version(const std::optional<std::string>& version) {
  if (!version || version->empty() || (*version)[0] < '0' || (*version)[0] > '9') return std::nullopt;
  unsigned major = 0;
  // Digits are read up to the first non-digit, so "3.6.1" gives 3 and "10.2" gives 10; giving up
  // past 1000 keeps the multiply from overflowing.
  for (char c : *version) {
    if (c < '0' || c > '9') break;
    if (major > 1000) return std::nullopt;
    major = major * 10 + static_cast<unsigned>(c - '0');
  }
  return major;
}

/// Yarn 2 and later: a `packageManager` version of 2 or more, a
/// `.yarnrc.yml`, or a `__metadata` entry in the lock file.
bool is_modern_yarn(const fileset::FileSet& files, const std::optional<std::string>& version, std::string_view dir) {
  // A readable version decides outright: "1.22.19" gives false even when a .yarnrc.yml exists.
  if (const auto major = major_version(version)) return *major >= 2;
  if (files.contains(fileset::path_in_record_dir(dir, ".yarnrc.yml"))) return true;
  const std::string lock = fileset::path_in_record_dir(dir, "yarn.lock");
  if (!files.contains(lock)) return false;
  const auto text = files.read_str(lock);
  return text && text->find("\n__metadata:") != std::string::npos;
}

}  // namespace

NodeSite node_site(const fileset::FileSet& files, const node::RawNodePackage& package,
                   const node::RawNodeWorkspace* workspace) {
  NodeSite site;
  site.package_dir = package.dir;
  site.package_name = package.name;
  // A package that is its workspace's own root gets no workspace_dir, so it is planned as a lone
  // package.
  if (workspace && workspace->dir != package.dir) site.workspace_dir = workspace->dir;
  const node::RawPackageManager* manager = package.package_manager ? &*package.package_manager : nullptr;
  // The package's own packageManager wins over the workspace's; with neither, the struct's default
  // npm stays.
  if (!manager && workspace && workspace->package_manager) manager = &*workspace->package_manager;
  if (manager) site.manager = manager_row(manager->name).name;
  if (site.manager == "yarn") {
    // Judged at the root where the lock lives, from the chosen manager's version.
    site.modern_yarn = is_modern_yarn(files, manager ? manager->version : std::nullopt,
                                      site.workspace_dir.value_or(site.package_dir));
  }
  return site;
}

model::Command node_install(const fileset::FileSet& files, const NodeSite& site) {
  const ManagerRow& row = manager_row(site.manager);
  const std::string dir = site.workspace_dir.value_or(site.package_dir);
  // The first lock present, in row order, freezes the install and becomes its source path; without
  // one the plain install carries no source path.
  for (std::string_view lock : row.locks) {
    if (lock.empty() || !files.contains(fileset::path_in_record_dir(dir, lock))) continue;
    const std::string_view frozen = site.modern_yarn ? kModernYarnFrozen : row.frozen;
    return command_of_words(split_words(frozen), dir, "package-manager", fileset::path_in_record_dir(dir, lock));
  }
  return command_of_words(split_words(row.plain), dir, "package-manager");
}

model::Command node_run_script(const NodeSite& site, std::string_view script, std::string source_path) {
  std::vector<std::string> words{site.manager};
  const std::string name(script);
  std::string cwd = site.package_dir;
  const bool member = site.workspace_dir.has_value();
  // Selecting a member by name needs a name; pnpm and bun also take the
  // member's directory, npm takes it always.
  const std::string member_dir = member ? "./" + relative_to(site.package_dir, *site.workspace_dir) : "";
  // With a member_dir of "./packages/web", npm gets run build --workspace packages/web, the substr
  // dropping the "./".
  if (site.manager == "npm") {
    words.insert(words.end(), {"run", name});
    if (member) words.insert(words.end(), {"--workspace", member_dir.substr(2)});
  } else if (site.manager == "pnpm") {
    if (member) words.insert(words.end(), {"--filter", site.package_name.value_or(member_dir)});
    words.insert(words.end(), {"run", name});
  } else if (site.manager == "yarn") {
    // Yarn selects a member only by name; a nameless member runs `yarn <script>` in its own
    // directory.
    if (member && site.package_name) {
      words.insert(words.end(), {"workspace", *site.package_name, "run", name});
    } else {
      words.push_back(name);
    }
  } else {
    // Reached for bun and any other name; run comes before the filter, unlike pnpm.
    words.push_back("run");
    if (member) words.insert(words.end(), {"--filter", site.package_name.value_or(member_dir)});
    words.push_back(name);
  }
  // Every member command runs at the root except yarn's nameless one, which must stay in the
  // package directory.
  const bool from_root = member && (site.manager != "yarn" || site.package_name);
  if (from_root) cwd = *site.workspace_dir;
  return command_of_words(std::move(words), std::move(cwd), "package-script", std::move(source_path));
}

model::Command node_run_program(const NodeSite& site, std::string_view text) {
  std::vector<std::string> words;
  // `node <file>` needs no manager.
  if (!text.starts_with("node ")) words = split_words(manager_row(site.manager).exec);
  for (std::string& word : split_words(text)) words.push_back(std::move(word));
  return command_of_words(std::move(words), site.package_dir, "framework-default");
}

}  // namespace tessan::ecosystems::plan
