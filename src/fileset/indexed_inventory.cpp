#include "fileset/indexed_inventory.h"

#include <algorithm>
#include <map>
#include <numeric>
#include <optional>

#include "fileset/inventory_paths.h"
#include "fileset/virtual_files.h"

namespace tessan::fileset {

namespace {

/// Splits the inventory into regular files (with sizes) and symbolic links.
/// The entries are sorted once: equal neighbours reveal the duplicates, and
/// the file map is then filled in order. The refusal is still the one of
/// the first failing entry in the caller's order.
std::optional<std::string> split_in_order(const Inventory& entries, FileMap& files,
                                          std::set<std::string, std::less<>>& links) {
  std::vector<size_t> order(entries.size());
  std::iota(order.begin(), order.end(), size_t{0});
  const auto path_before = [&](size_t a, size_t b) { return entries.path(a) < entries.path(b); };
  // An inventory that arrives sorted (a walk's, or `git ls-files` output)
  // is recognised in one pass.
  if (!std::is_sorted(order.begin(), order.end(), path_before)) {
    std::stable_sort(order.begin(), order.end(), path_before);
  }
  // The first entry, in the caller's order, whose path was listed before.
  size_t first_duplicate = entries.size();
  for (size_t k = 1; k < order.size(); ++k) {
    if (entries.path(order[k]) == entries.path(order[k - 1])) first_duplicate = std::min(first_duplicate, order[k]);
  }
  for (size_t i = 0; i < entries.size() && i <= first_duplicate; ++i) {
    if (auto error = validate_relative_path(entries.path(i))) return error;
  }
  if (first_duplicate < entries.size()) {
    return "duplicate file inventory path: " + std::string(entries.path(first_duplicate));
  }
  size_t bytes = 0;
  for (size_t i = 0; i < entries.size(); ++i) bytes += entries.is_symlink(i) ? 0 : entries.path(i).size();
  files.reserve(entries.size(), bytes);
  for (size_t i : order) {
    if (entries.is_symlink(i)) {
      links.emplace_hint(links.end(), entries.path(i));
    } else {
      files.append(entries.path(i), entries.file_size(i));
    }
  }
  return std::nullopt;
}

/// Whether a directory component of `path`, from the one at byte `start`
/// on, is pruned by the directory name rules. `marked` remembers the marker
/// test per directory, since every file below such a directory asks it
/// again.
bool in_pruned_dir(std::string_view path, size_t start, const FileMap& files,
                   std::map<std::string, bool, std::less<>>& marked) {
  for (size_t slash = path.find('/'); slash != std::string_view::npos; slash = path.find('/', start)) {
    const std::string_view name = path.substr(start, slash - start);
    if (is_always_pruned_dir_name(name)) return true;
    if (is_conditionally_pruned_dir_name(name)) {
      const std::string_view dir = path.substr(0, slash);
      auto it = marked.find(dir);
      if (it == marked.end()) {
        bool has_marker = false;
        for (std::string_view marker : kPruneMarkers) {
          has_marker = has_marker || files.find(std::string(dir) + "/" + std::string(marker)) != files.end();
        }
        it = marked.emplace(std::string(dir), has_marker).first;
      }
      if (it->second) return true;
    }
    start = slash + 1;
  }
  return false;
}

/// Pruning depends on the directory alone, and the files of a directory
/// come together in path order, so it is decided once per directory; a
/// directory below the last one asked about only adds components, and
/// those alone are tested, so a deep chain costs each name one test.
std::vector<bool> pruned_files(const FileMap& files) {
  std::vector<bool> pruned;
  pruned.reserve(files.size());
  std::map<std::string, bool, std::less<>> marked;
  std::string_view last_parent;
  bool parent_pruned = false;
  bool first = true;
  for (const auto& [path, size] : files) {
    const size_t slash = path.rfind('/');
    // With the final slash kept, the test sees every directory name.
    const std::string_view parent = slash == std::string::npos ? std::string_view() : path.substr(0, slash + 1);
    if (first || parent != last_parent) {
      if (!first && parent.starts_with(last_parent)) {
        parent_pruned = parent_pruned || in_pruned_dir(parent, last_parent.size(), files, marked);
      } else {
        parent_pruned = in_pruned_dir(parent, 0, files, marked);
      }
      last_parent = parent;
      first = false;
    }
    pruned.push_back(parent_pruned);
  }
  return pruned;
}

}  // namespace

std::variant<std::shared_ptr<const IndexedInventory>, std::string> IndexedInventory::index(const Inventory& entries) {
  std::shared_ptr<IndexedInventory> out(new IndexedInventory());
  if (auto refusal = split_in_order(entries, out->files_, out->links_)) return std::move(*refusal);
  out->pruned_ = pruned_files(out->files_);
  return std::shared_ptr<const IndexedInventory>(std::move(out));
}

}  // namespace tessan::fileset
