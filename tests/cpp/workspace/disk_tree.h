// A throw-away directory tree for the workspace tests: files from a map,
// symbolic links on request, removed again at the end of the test.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "fileset/file_set.h"

namespace tessan::testing {

class DiskTree {
 public:
  explicit DiskTree(const std::map<std::string, std::string>& files) {
    std::string pattern = (std::filesystem::temp_directory_path() / "tessan-workspace-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    root_ = pattern;
    for (const auto& [path, text] : files) write(path, text);
  }
  ~DiskTree() {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  DiskTree(const DiskTree&) = delete;
  DiskTree& operator=(const DiskTree&) = delete;

  /// Writes a file; a path ending in `/` makes an empty directory.
  void write(const std::string& path, const std::string& text) const {
    const auto full = root_ / path;
    if (path.ends_with('/')) {
      std::filesystem::create_directories(full);
      return;
    }
    std::filesystem::create_directories(full.parent_path());
    std::ofstream(full, std::ios::binary) << text;
  }
  void link(const std::string& path, const std::string& target) const {
    std::filesystem::create_directories((root_ / path).parent_path());
    std::filesystem::create_symlink(target, root_ / path);
  }
  std::string path(const std::string& rel = "") const { return rel.empty() ? root_.string() : (root_ / rel).string(); }

  /// A disk file set over `rel` listing every regular file below it.
  std::unique_ptr<fileset::FileSet> files(const std::string& rel = "") const {
    const std::filesystem::path base = rel.empty() ? root_ : root_ / rel;
    fileset::FileMap sizes;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(base)) {
      if (entry.is_regular_file()) {
        sizes.emplace(std::filesystem::relative(entry.path(), base).generic_string(), entry.file_size());
      }
    }
    return fileset::FileSet::disk(base.string(), std::move(sizes), {}, false, false);
  }

 private:
  std::filesystem::path root_;
};

}  // namespace tessan::testing
