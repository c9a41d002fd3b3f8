// Node package discovery: every package.json becomes a package with its
// manifest facts, package manager, Node pins and technology signals; every
// workspace declaration (package.json `workspaces`, pnpm-workspace.yaml)
// becomes a workspace with its members.
#include <algorithm>
#include <set>

#include "ecosystems/boundary/project_directories.h"
#include "ecosystems/node/discovery.h"
#include "ecosystems/node/entry_module.h"
#include "ecosystems/node/file_ownership.h"
#include "ecosystems/node/frameworks/collect.h"
#include "ecosystems/node/manifest.h"
#include "ecosystems/node/package_manager.h"
#include "ecosystems/node/package_roles.h"
#include "ecosystems/node/workspace/candidate_index.h"
#include "ecosystems/node/workspace/patterns.h"
#include "ecosystems/node/workspace/pnpm_workspace_yaml.h"
#include "ecosystems/runtime/runtime_pins.h"
#include "fileset/listing.h"
#include "fileset/paths.h"

namespace tessan::ecosystems::node {
namespace {

using fileset::path_in;

// Messages recorded when a file's text cannot be read and the file set does not report the file as
// pending.
constexpr std::string_view kManifestUnavailable = "package.json is unavailable, too large, non-UTF-8, or unreadable";
constexpr std::string_view kPnpmWorkspaceUnavailable =
    "pnpm-workspace.yaml is unavailable, too large, non-UTF-8, or unreadable";

// Collects, per workspace directory, the declaring files and the patterns from package.json and
// pnpm-workspace.yaml. The sets keep both sorted and without repeats when both files declare for
// the same directory.
struct WorkspaceBuilder {
  std::set<std::string, std::less<>> sources;
  std::set<std::string, std::less<>> patterns;
};
using WorkspaceBuilders = std::map<std::string, WorkspaceBuilder, std::less<>>;

// The root directory is held as an empty string internally; records spell it ".".
std::string record_dir(std::string_view dir) { return dir.empty() ? std::string(".") : std::string(dir); }

/// What one pass over the paths finds: the directories holding each file
/// the discovery starts from (sorted), and every project directory.
struct Survey {
  std::vector<std::string> package_json_dirs;
  std::vector<std::string> pnpm_workspace_dirs;
  boundary::ProjectDirectorySet projects;
};

Survey survey(const fileset::FileSet& files) {
  Survey out;
  // One pass over every file path. The end hint makes each insertion into projects constant time
  // when the directory sorts after the set's current last entry.
  for (const auto& [file, size] : files.files()) {
    const auto [dir, name] = fileset::split_dir_name(file);
    if (name == "package.json") out.package_json_dirs.emplace_back(dir);
    if (name == "pnpm-workspace.yaml") out.pnpm_workspace_dirs.emplace_back(dir);
    if (boundary::is_project_manifest_name(name)) out.projects.emplace_hint(out.projects.end(), dir);
  }
  // Path order puts "a-b/x" before "a/x"; directory order is the reverse.
  std::sort(out.package_json_dirs.begin(), out.package_json_dirs.end());
  std::sort(out.pnpm_workspace_dirs.begin(), out.pnpm_workspace_dirs.end());
  return out;
}

/// One package.json as read, with the problems of reading it.
struct ParsedManifest {
  PackageManifest manifest;
  std::vector<RawNodeParseError> errors;
};

/// Reads every package.json; an unreadable one gives an empty manifest and,
/// unless the caller is still to supply it, an error.
ManifestMap read_manifests(const fileset::FileSet& files, std::vector<std::string> dirs,
                           std::vector<RawNodeParseError>& errors) {
  // Every directory gets an entry, even when its file is unreadable, so each package.json yields a
  // package record. dirs is taken by value so its strings can move into the map keys.
  ManifestMap manifests;
  for (std::string& dir : dirs) {
    std::string path = path_in(dir, "package.json");
    PackageManifest manifest;
    if (auto text = files.read_str(path)) {
      // With a parse memo, a given path and text are parsed once, and the stored errors are copied
      // into this scan's list each time the result is reused. Without a memo, the parser appends
      // errors directly.
      if (fileset::ParseMemo* memo = files.parse_memo()) {
        const auto parsed = memo->get<ParsedManifest>(path, *text, [&] {
          ParsedManifest out;
          out.manifest = parse_package_json(path, *text, out.errors);
          return out;
        });
        manifest = parsed->manifest;
        errors.insert(errors.end(), parsed->errors.begin(), parsed->errors.end());
      } else {
        manifest = parse_package_json(path, *text, errors);
      }
    } else if (!files.is_pending(path)) {
      errors.push_back(raw_error(path, kManifestUnavailable));
    }
    manifests.emplace(std::move(dir), std::move(manifest));
  }
  return manifests;
}

void add_package_json_workspaces(const ManifestMap& manifests, WorkspaceBuilders& builders) {
  for (const auto& [dir, manifest] : manifests) {
    // Only manifests that declare workspaces create a builder; operator[] creates one on the first
    // use of a directory.
    if (!manifest.declares_workspaces) continue;
    WorkspaceBuilder& builder = builders[dir];
    builder.sources.insert(path_in(dir, "package.json"));
    builder.patterns.insert(manifest.workspaces.begin(), manifest.workspaces.end());
  }
}

void add_pnpm_workspaces(const fileset::FileSet& files, const std::vector<std::string>& dirs,
                         WorkspaceBuilders& builders, std::vector<RawNodeParseError>& errors) {
  for (const std::string& dir : dirs) {
    std::string path = path_in(dir, "pnpm-workspace.yaml");
    auto text = files.read_str(path);
    if (!text) {
      if (!files.is_pending(path)) errors.push_back(raw_error(path, kPnpmWorkspaceUnavailable));
      // An unreadable pnpm-workspace.yaml still registers its directory as a workspace source with
      // no patterns, so a workspace record appears for it with nothing to expand.
      builders[dir].sources.insert(std::move(path));
      continue;
    }
    PnpmWorkspaceYaml yaml = parse_pnpm_workspace_yaml(*text);
    for (const std::string& message : yaml.errors) errors.push_back(raw_error(path, message));
    // A file of settings alone declares no workspace.
    if (!yaml.declares_packages) continue;
    WorkspaceBuilder& builder = builders[dir];
    builder.sources.insert(std::move(path));
    builder.patterns.insert(yaml.patterns.begin(), yaml.patterns.end());
  }
}

/// A server whose package shows no way of running it still leads when the
/// module `main` names starts listening.
void settle_tentative_servers(const fileset::FileSet& files, std::string_view dir, const PackageManifest& manifest,
                              std::vector<RawTechnologySignal>& signals) {
  // Acts only when some signal is tentative and main names an entry module that listens; then
  // every signal of the package is cleared, not only the tentative ones.
  const bool tentative = std::any_of(signals.begin(), signals.end(), [](const auto& s) { return s.tentative; });
  if (!tentative || !manifest.main || !entry_module_listens(files, dir, *manifest.main)) return;
  for (RawTechnologySignal& signal : signals) signal.tentative = false;
}

/// The package of `dir`; the manifest's maps and lists move into it, since
/// nothing reads them after.
RawNodePackage build_package(const fileset::FileSet& files, const std::string& dir, PackageManifest& manifest,
                             PackageManagerIndex& managers, runtime::PinIndex& pins, OwnedFiles& owned) {
  RawNodePackage package;
  package.dir = record_dir(dir);
  package.manifest_path = path_in(dir, "package.json");

  frameworks::PackageFiles package_files;
  package_files.direct_files = fileset::direct_files(files, dir);
  // Each package directory comes once, so its list can move out.
  if (auto found = owned.find(dir); found != owned.end()) package_files.own_files = std::move(found->second);
  for (std::string_view path : package_files.direct_files) {
    // Records the package's own index.html when one sits directly in its directory.
    if (fileset::split_dir_name(path).name == "index.html") package_files.index_html = std::string(path);
  }
  package.index_html = package_files.index_html;
  // tauri_config becomes true if any of the three Tauri configuration files exists under
  // src-tauri; once true it stays true.
  for (std::string_view config : {"src-tauri/tauri.conf.json", "src-tauri/tauri.conf.json5", "src-tauri/Tauri.toml"}) {
    package_files.tauri_config = package_files.tauri_config || files.contains(path_in(dir, config));
  }

  // Managers are inferred per directory, and the inference's manager and candidate list move into
  // the record.
  PackageManagerInference inference = managers.infer(dir);
  package.package_manager = std::move(inference.manager);
  package.package_manager_candidates = std::move(inference.candidates);
  package.version_pins = pins.node_version_pins(dir);

  // Signals are collected before the manifest's maps move into the package below, because
  // collect_signals reads the manifest.
  frameworks::PackageSignals signals = frameworks::collect_signals(manifest, package_files);
  package.config_files = std::move(signals.config_files);
  package.languages = std::move(signals.languages);
  package.signals = std::move(signals.signals);
  package.vite = std::move(signals.vite);
  package.inertia = std::move(signals.inertia);
  package.fallback = std::move(signals.fallback);
  package.library = signals.library;
  package.not_deployed = std::move(signals.not_deployed);
  // Runs after the signals have moved into the package, so it edits the stored copies; it reads
  // manifest.main, which is never moved.
  settle_tentative_servers(files, dir, manifest, package.signals);

  package.name = std::move(manifest.name);
  package.requires_node = std::move(manifest.requires_node);
  package.dependencies = std::move(manifest.dependencies);
  package.dev_dependencies = std::move(manifest.dev_dependencies);
  package.optional_dependencies = std::move(manifest.optional_dependencies);
  package.scripts = std::move(manifest.scripts);
  package.workspaces = std::move(manifest.workspaces);
  package.parsed = manifest.parsed;
  package.declares_workspaces = manifest.declares_workspaces;
  return package;
}

RawNodeWorkspace build_workspace(const std::string& dir, const WorkspaceBuilder& builder,
                                 const ManifestMap& manifests, PackageManagerIndex& managers,
                                 CandidateIndex& candidates, std::vector<RawNodeParseError>& errors) {
  RawNodeWorkspace workspace;
  workspace.dir = record_dir(dir);
  workspace.sources.assign(builder.sources.begin(), builder.sources.end());
  workspace.patterns.assign(builder.patterns.begin(), builder.patterns.end());
  // Patterns are expanded against the index of package directories; matched members and unmatched
  // patterns come back separately.
  WorkspaceExpansion expansion = expand_workspace_patterns(workspace.patterns, candidates, dir);
  workspace.members = std::move(expansion.members);
  workspace.unmatched = std::move(expansion.unmatched);
  // Expansion errors are filed under the first source, the smallest path in the sorted set.
  // sources is never empty, because every builder is created by inserting a source.
  for (const std::string& message : expansion.errors) errors.push_back(raw_error(workspace.sources.front(), message));
  workspace.package_manager = managers.infer(dir).manager;
  // True even for an unreadable package.json, since read_manifests keeps an entry for it.
  workspace.has_manifest = manifests.find(dir) != manifests.end();
  return workspace;
}

void sort_and_dedup_errors(std::vector<RawNodeParseError>& errors) {
  // Sorting by path and then by message puts identical errors next to each other, so std::unique
  // removes every repeat, not only adjacent ones from the input.
  std::stable_sort(errors.begin(), errors.end(), [](const RawNodeParseError& a, const RawNodeParseError& b) {
    if (a.path != b.path) return a.path < b.path;
    return a.message < b.message;
  });
  auto same = [](const RawNodeParseError& a, const RawNodeParseError& b) {
    return a.path == b.path && a.message == b.message;
  };
  errors.erase(std::unique(errors.begin(), errors.end(), same), errors.end());
}

}  // namespace

RawNodeDiscovery discover(const fileset::FileSet& files) {
  // Builds a pin index used by this call alone.
  runtime::PinIndex pins(files);
  return discover(files, pins);
}

RawNodeDiscovery discover(const fileset::FileSet& files, runtime::PinIndex& pins) {
  RawNodeDiscovery result;
  Survey found = survey(files);
  // found.package_json_dirs is moved here and is not read again.
  ManifestMap manifests = read_manifests(files, std::move(found.package_json_dirs), result.errors);
  std::vector<std::string> candidates;
  candidates.reserve(manifests.size());
  // Candidates follow the map's key order, so they are sorted directory strings.
  for (const auto& [dir, manifest] : manifests) candidates.push_back(dir);

  // Ownership is computed before build_package, which moves each package's list out of owned.
  OwnedFiles owned = own_files_by_project(files, found.projects, candidates);

  WorkspaceBuilders builders;
  add_package_json_workspaces(manifests, builders);
  // pnpm workspaces come after package.json ones, so a directory declaring in both merges its
  // sources and patterns into one builder.
  add_pnpm_workspaces(files, found.pnpm_workspace_dirs, builders, result.errors);

  // One index of each kind serves the whole scan.
  PackageManagerIndex managers(files, manifests);
  result.packages.reserve(manifests.size());
  for (auto& [dir, manifest] : manifests) {
    result.packages.push_back(build_package(files, dir, manifest, managers, pins, owned));
  }
  // Built from the directory copies taken earlier; build_package moved manifest contents but never
  // the map keys.
  CandidateIndex candidate_index(candidates);
  for (const auto& [dir, builder] : builders) {
    result.workspaces.push_back(build_workspace(dir, builder, manifests, managers, candidate_index, result.errors));
  }

  // Directory order already holds except where the root, now ".", sorts
  // after names such as "-x"; check before moving whole records around.
  auto by_dir = [](const auto& a, const auto& b) { return a.dir < b.dir; };
  if (!std::is_sorted(result.packages.begin(), result.packages.end(), by_dir)) {
    std::stable_sort(result.packages.begin(), result.packages.end(), by_dir);
  }
  // Workspaces are always re-sorted; the stable sort keeps the builders' order for equal
  // directories.
  std::stable_sort(result.workspaces.begin(), result.workspaces.end(), by_dir);
  // Both marking passes run on the final directory-ordered lists. Errors are sorted and
  // deduplicated last, so the errors from every step above are included.
  mark_consumed_libraries(result.packages, result.workspaces);
  mark_templates(result.packages);
  sort_and_dedup_errors(result.errors);
  return result;
}

}  // namespace tessan::ecosystems::node
