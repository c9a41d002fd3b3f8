/*
 * Works out which Node package manager a directory uses, from two kinds of evidence gathered once
 * when a PackageManagerIndex is built: `packageManager` values in manifests that name a known
 * manager, and the lock or workspace files listed in each directory. Both kinds go into maps keyed
 * by directory, and hash tables then point into those maps, so the index must stay where it was
 * built. `infer` asks `nearest`, which caches one entry per directory, and a declaration beats
 * lock-file evidence.
 */
#include "ecosystems/node/package_manager.h"

#include <algorithm>

#include "fileset/paths.h"
#include "lib/text/utf8.h"

namespace tessan::ecosystems::node {
namespace {

using fileset::path_in;

// One evidence file name and the manager whose name it counts as a vote for.
struct EvidenceFile {
  std::string_view file;
  std::string_view manager;
};

// Lock files, then the workspace file that only pnpm reads.
constexpr EvidenceFile kEvidenceFiles[] = {
    {"package-lock.json", "npm"}, {"npm-shrinkwrap.json", "npm"}, {"pnpm-lock.yaml", "pnpm"},
    {"yarn.lock", "yarn"},        {"bun.lock", "bun"},            {"bun.lockb", "bun"},
    {"pnpm-workspace.yaml", "pnpm"},
};

constexpr std::string_view kKnownManagers[] = {"bun", "npm", "pnpm", "yarn"};

bool is_known_manager(std::string_view name) {
  return std::find(std::begin(kKnownManagers), std::end(kKnownManagers), name) != std::end(kKnownManagers);
}

/// The manager a `packageManager` value names ("pnpm@9.1.0" → pnpm, 9.1.0),
/// when it is one of the known ones.
std::optional<RawPackageManager> declared_manager(std::string_view value, std::string_view dir) {
  // The name is everything before the first '@', or the whole value when there is none: "PNPM@9"
  // gives "pnpm", "@x" gives an empty name and so nothing.
  value = text::trim_white_space(value);
  size_t at = value.find('@');
  std::string_view name_part = value.substr(0, at);
  RawPackageManager manager;
  for (char c : name_part) manager.name += text::ascii_lower(c);
  if (!is_known_manager(manager.name)) return std::nullopt;
  // A trailing '@' with nothing after it leaves the version unset.
  if (at != std::string_view::npos && at + 1 < value.size()) manager.version = std::string(value.substr(at + 1));
  manager.source = path_in(dir, "package.json");
  manager.declared = true;
  return manager;
}

}  // namespace

// Builds a whole index for a single question; callers asking about many directories keep one
// PackageManagerIndex instead.
PackageManagerInference infer_package_manager(const fileset::FileSet& files, std::string_view dir,
                                              const ManifestMap& manifests) {
  return PackageManagerIndex(files, manifests).infer(dir);
}

PackageManagerIndex::PackageManagerIndex(const fileset::FileSet& files, const ManifestMap& manifests) {
  for (const auto& [dir, manifest] : manifests) {
    if (!manifest.package_manager) continue;
    // Values naming an unknown manager are dropped here, so lock files decide for that directory.
    if (auto manager = declared_manager(*manifest.package_manager, dir)) declared_.emplace(dir, std::move(*manager));
  }
  // The evidence files of each directory, by manager, ordered by name.
  std::map<std::string_view, std::map<std::string_view, std::string_view>> found;
  for (const auto& [path, size] : files.files()) {
    const auto [dir, name] = fileset::split_dir_name(path);
    for (const EvidenceFile& evidence : kEvidenceFiles) {
      if (name != evidence.file) continue;
      // Two files of one manager in one directory keep the byte-wise smaller path:
      // "d/npm-shrinkwrap.json" beats "d/package-lock.json".
      auto [slot, added] = found[dir].emplace(evidence.manager, path);
      if (!added && path < slot->second) slot->second = path;
      break;
    }
  }
  for (const auto& [dir, paths_by_manager] : found) {
    PackageManagerInference result;
    // Candidates follow manager-name order, and only a single manager becomes the answer;
    // package-lock.json with yarn.lock gives candidates npm and yarn and no manager.
    for (const auto& [name, path] : paths_by_manager) result.candidates.emplace_back(name);
    if (paths_by_manager.size() == 1) {
      RawPackageManager manager;
      manager.name = std::string(paths_by_manager.begin()->first);
      manager.source = std::string(paths_by_manager.begin()->second);
      result.manager = std::move(manager);
    }
    evidence_.emplace(std::string(dir), std::move(result));
  }
  // Pointers to map nodes stay valid because the maps are not changed after this.
  for (const auto& [dir, manager] : declared_) declared_by_hash_.insert(dir, &manager);
  for (const auto& [dir, inference] : evidence_) evidence_by_hash_.insert(dir, &inference);
}

const PackageManagerIndex::Nearest& PackageManagerIndex::nearest(std::string_view dir) {
  return nearest_.get(dir, [this](std::string_view d, uint64_t hash, Nearest& nearest) {
    // The lambda records only what this directory itself holds, looked up with the hash it is
    // handed.
    if (auto own = declared_by_hash_.find(d, hash)) nearest.declared = *own;
    if (auto own = evidence_by_hash_.find(d, hash)) nearest.evidence = *own;
  });
}

PackageManagerInference PackageManagerIndex::infer(std::string_view dir) {
  const Nearest& found = nearest(dir);
  // A declared manager anywhere above wins over every lock file.
  if (found.declared) return {*found.declared, {found.declared->name}};
  if (found.evidence) return *found.evidence;
  // Nothing found: no manager and no candidates.
  return {};
}

}  // namespace tessan::ecosystems::node
