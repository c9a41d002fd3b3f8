// Test support: disk file sets over temporary trees, so that tests read
// files exactly as a scan of a real directory does.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "fileset/file_set.h"
#include "support/temp_tree.h"

namespace tessan::testing {

/// A disk file set over `relative` in `tree`, listing every regular file
/// below it.
inline std::unique_ptr<fileset::FileSet> disk_files_below(const TempTree& tree, const std::string& relative = "") {
  const std::filesystem::path base = relative.empty() ? tree.root() : tree.root() / relative;
  fileset::FileMap sizes;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(base)) {
    if (entry.is_regular_file()) {
      sizes.append(std::filesystem::relative(entry.path(), base).generic_string(), entry.file_size());
    }
  }
  sizes.sort();
  return fileset::FileSet::disk(base.string(), std::move(sizes), {}, false, false);
}

/// Files written to a temporary tree and seen through a disk file set that
/// lists exactly them. Contents are strings, or optional strings where
/// nothing stands for a file written empty.
class DiskFiles {
 public:
  template <class Text = std::optional<std::string>>
  explicit DiskFiles(const std::map<std::string, Text>& files) {
    fileset::FileMap sizes;
    for (const auto& [path, text] : files) {
      const std::string& content = content_of(text);
      tree_.write(path, content);
      sizes.append(path, content.size());
    }
    sizes.sort();
    set_ = fileset::FileSet::disk(tree_.path(), std::move(sizes), {}, false, false);
  }

  const fileset::FileSet& files() const { return *set_; }

 private:
  static const std::string& content_of(const std::string& text) { return text; }
  static const std::string& content_of(const std::optional<std::string>& text) {
    static const std::string kEmpty;
    return text ? *text : kEmpty;
  }

  TempTree tree_;
  std::unique_ptr<fileset::FileSet> set_;
};

}  // namespace tessan::testing
