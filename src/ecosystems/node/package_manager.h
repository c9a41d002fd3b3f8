// Which Node package manager (npm, pnpm, yarn or bun) a directory uses: a
// `packageManager` field in the nearest package.json that names a known
// manager, else the lock files of the nearest directory that has any.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ecosystems/node/discovery.h"
#include "ecosystems/node/manifest.h"
#include "fileset/by_directory.h"
#include "fileset/file_set.h"

namespace tessan::ecosystems::node {

/// The parsed package.json files by directory ("" for the scan root).
using ManifestMap = std::map<std::string, PackageManifest, std::less<>>;

struct PackageManagerInference {
  std::optional<RawPackageManager> manager;
  /// The managers still in question, by name; two or more mean ambiguity.
  std::vector<std::string> candidates;
};

/// Infers the manager of `dir` ("" for the scan root). Reads no file: the
/// lock files only have to be listed.
PackageManagerInference infer_package_manager(const fileset::FileSet& files, std::string_view dir,
                                              const ManifestMap& manifests);

/// The same inference for many directories of one file set: each directory
/// learns its nearest declared manager and its nearest lock-file evidence
/// once, from its parent, so that a deep chain of packages costs no more
/// than its paths. `files` and `manifests` must outlive it.
class PackageManagerIndex {
 public:
  PackageManagerIndex(const fileset::FileSet& files, const ManifestMap& manifests);
  // The tables by hash point into the maps of the index itself.
  PackageManagerIndex(const PackageManagerIndex&) = delete;
  PackageManagerIndex& operator=(const PackageManagerIndex&) = delete;
  PackageManagerInference infer(std::string_view dir);

 private:
  struct Nearest {
    const RawPackageManager* declared = nullptr;
    const PackageManagerInference* evidence = nullptr;
  };
  const Nearest& nearest(std::string_view dir);

  std::map<std::string, RawPackageManager, std::less<>> declared_;           // by declaring directory
  std::map<std::string, PackageManagerInference, std::less<>> evidence_;  // by directory holding the files
  // The same two, by path hash.
  fileset::DirectoryTable<const RawPackageManager*> declared_by_hash_;
  fileset::DirectoryTable<const PackageManagerInference*> evidence_by_hash_;
  fileset::InheritedByDirectory<Nearest> nearest_;
};

}  // namespace tessan::ecosystems::node
