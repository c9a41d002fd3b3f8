#include "ecosystems/node/package_manager.h"

#include <algorithm>

#include "fileset/paths.h"
#include "lib/text/utf8.h"

namespace tessan::ecosystems::node {
namespace {

using fileset::path_in;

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

/// `dir`, each parent, and finally the scan root, which appears once.
std::vector<std::string_view> ancestors(std::string_view dir) {
  std::vector<std::string_view> out;
  while (!dir.empty()) {
    out.push_back(dir);
    size_t slash = dir.rfind('/');
    dir = slash == std::string_view::npos ? std::string_view() : dir.substr(0, slash);
  }
  out.push_back("");
  return out;
}

/// The manager a `packageManager` value names ("pnpm@9.1.0" → pnpm, 9.1.0),
/// when it is one of the known ones.
std::optional<RawPackageManager> declared_manager(std::string_view value, std::string_view dir) {
  value = text::trim_white_space(value);
  size_t at = value.find('@');
  std::string_view name_part = value.substr(0, at);
  RawPackageManager manager;
  for (char c : name_part) manager.name += text::ascii_lower(c);
  if (!is_known_manager(manager.name)) return std::nullopt;
  if (at != std::string_view::npos && at + 1 < value.size()) manager.version = std::string(value.substr(at + 1));
  manager.source = path_in(dir, "package.json");
  manager.declared = true;
  return manager;
}

}  // namespace

PackageManagerInference infer_package_manager(const fileset::FileSet& files, std::string_view dir,
                                              const ManifestMap& manifests) {
  const std::vector<std::string_view> dirs = ancestors(dir);
  // A declared manager anywhere above wins over every lock file.
  for (std::string_view d : dirs) {
    auto found = manifests.find(d);
    if (found == manifests.end() || !found->second.package_manager) continue;
    if (auto manager = declared_manager(*found->second.package_manager, d)) {
      std::string name = manager->name;
      return {std::move(manager), {std::move(name)}};
    }
  }
  for (std::string_view d : dirs) {
    std::map<std::string_view, std::vector<std::string>> paths_by_manager;  // ordered by name
    for (const EvidenceFile& evidence : kEvidenceFiles) {
      std::string path = path_in(d, evidence.file);
      if (files.contains(path)) paths_by_manager[evidence.manager].push_back(std::move(path));
    }
    if (paths_by_manager.empty()) continue;
    PackageManagerInference result;
    for (const auto& [name, paths] : paths_by_manager) result.candidates.emplace_back(name);
    if (paths_by_manager.size() == 1) {
      auto& [name, paths] = *paths_by_manager.begin();
      RawPackageManager manager;
      manager.name = std::string(name);
      manager.source = *std::min_element(paths.begin(), paths.end());
      result.manager = std::move(manager);
    }
    return result;
  }
  return {};
}

}  // namespace tessan::ecosystems::node
