// A caller's inventory checked and put in path order once: the part of
// building a virtual file set that depends on the inventory alone, so that a
// caller answering many requests about the same repository pays it once.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "fileset/file_map.h"

namespace tessan::fileset {

class Inventory;

class IndexedInventory {
 public:
  /// The index of `entries`, or the text of the refusal of the first entry,
  /// in the caller's order, that is malformed or repeats a path.
  static std::variant<std::shared_ptr<const IndexedInventory>, std::string> index(const Inventory& entries);

  /// The regular files with their sizes, in path order.
  const FileMap& files() const { return files_; }
  /// The symbolic links, which are listed but never read.
  const std::set<std::string, std::less<>>& links() const { return links_; }
  /// Per entry of `files()`: whether a directory above it is pruned by the
  /// directory name rules (`env`, `build` and `dist` only when the
  /// inventory lists one of their markers inside them).
  const std::vector<bool>& pruned() const { return pruned_; }
  /// Entries of the caller's inventory, files and links.
  size_t entry_count() const { return files_.size() + links_.size(); }

 private:
  IndexedInventory() = default;
  FileMap files_;
  std::set<std::string, std::less<>> links_;
  std::vector<bool> pruned_;
};

}  // namespace tessan::fileset
