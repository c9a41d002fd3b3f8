// Building a file set from a caller's inventory: the inventory, contents and
// script patterns are checked in that order (the first refusal ends the
// build), the supplied ignore files are read, and the listed files are
// filtered by pruning, ignore rules and depth.
#include "fileset/virtual_files.h"

#include <algorithm>
#include <map>
#include <set>
#include <numeric>
#include <string_view>

#include "fileset/inventory_paths.h"
#include "fileset/inventory_source.h"
#include "fileset/supplied_ignores.h"
#include "lib/glob/glob.h"

namespace tessan::fileset {

namespace {

using Refusal = std::string;

/// Splits the inventory into regular files (with sizes) and symbolic links.
/// The entries are sorted once: equal neighbours reveal the duplicates, and
/// the file map is then filled in order. The refusal is still the one of
/// the first failing entry in the caller's order.
std::optional<Refusal> index_inventory(const Inventory& entries, FileMap& candidates,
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
  candidates.reserve(entries.size(), bytes);
  for (size_t i : order) {
    if (entries.is_symlink(i)) {
      links.emplace_hint(links.end(), entries.path(i));
    } else {
      candidates.append(entries.path(i), entries.file_size(i));
    }
  }
  return std::nullopt;
}

/// Checks the content keys in path order, then drops those of links.
std::optional<Refusal> check_contents(ContentMap& contents, const FileMap& candidates,
                                      const std::set<std::string, std::less<>>& links) {
  for (const auto& [path, bytes] : contents) {
    if (auto error = validate_relative_path(path)) return error;
    if (candidates.find(path) == candidates.end() && links.find(path) == links.end()) {
      return "content path is not present in the inventory: " + path;
    }
  }
  for (const std::string& link : links) {
    if (auto it = contents.find(link); it != contents.end()) contents.erase(it);
  }
  return std::nullopt;
}

std::optional<Refusal> compile_patterns(const std::vector<std::string>& texts, std::vector<ScriptPattern>& out) {
  std::set<std::string_view> seen;
  for (const std::string& text : texts) {
    if (!is_valid_script_pattern_shape(text)) return "invalid script pattern: " + text;
    if (!seen.insert(text).second) continue;
    glob::Compiled compiled = glob::compile_script_pattern(text);
    if (!compiled) return "invalid script pattern " + quoted(text) + ": " + compiled.error;
    out.push_back({std::move(*compiled.pattern), text.find('/') == std::string::npos});
  }
  return std::nullopt;
}

/// Whether a directory component of `path`, from the one at byte `start`
/// on, is pruned by the directory name rules; `env`, `build` and `dist` only when the inventory lists one of
/// their markers inside them. `marked` remembers the marker test per
/// directory, since every file below such a directory asks it again.
bool in_pruned_dir(std::string_view path, size_t start, const FileMap& candidates,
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
          has_marker = has_marker || candidates.find(std::string(dir) + "/" + std::string(marker)) != candidates.end();
        }
        it = marked.emplace(std::string(dir), has_marker).first;
      }
      if (it->second) return true;
    }
    start = slash + 1;
  }
  return false;
}

/// The candidates that pruning, the ignore files and the depth limit leave
/// visible. The marker test reads the unfiltered map, so the hidden files
/// are dropped only once every decision is taken. Pruning depends on the
/// directory alone, and the files of a directory come together in path
/// order, so it is decided once per directory.
FileMap visible_files(FileMap& candidates, SuppliedIgnores& ignores, std::optional<uint64_t> max_depth) {
  std::vector<bool> keep;
  keep.reserve(candidates.size());
  std::map<std::string, bool, std::less<>> marked;
  std::string_view pruned_parent;
  bool parent_pruned = false;
  bool first = true;
  for (const auto& [path, size] : candidates) {
    if (max_depth && static_cast<uint64_t>(std::count(path.begin(), path.end(), '/')) > *max_depth) {
      keep.push_back(false);
      continue;
    }
    const size_t slash = path.rfind('/');
    // With the final slash kept, the scan below sees every directory name.
    const std::string_view parent =
        slash == std::string::npos ? std::string_view() : std::string_view(path).substr(0, slash + 1);
    if (first || parent != pruned_parent) {
      // A directory below the last one asked about only adds components:
      // those alone are tested, so a deep chain costs each name one test.
      if (!first && parent.starts_with(pruned_parent)) {
        parent_pruned = parent_pruned || in_pruned_dir(parent, pruned_parent.size(), candidates, marked);
      } else {
        parent_pruned = in_pruned_dir(parent, 0, candidates, marked);
      }
      pruned_parent = parent;
      first = false;
    }
    keep.push_back(!parent_pruned && !ignores.ignored(path));
  }
  candidates.retain(keep);
  return std::move(candidates);
}

}  // namespace

Inventory::Inventory(const std::vector<InventoryEntry>& entries) {
  reserve(entries.size());
  for (const InventoryEntry& e : entries) add(e.path, e.size, e.is_symlink);
}

std::variant<std::unique_ptr<FileSet>, std::string> virtual_files(const std::vector<InventoryEntry>& files,
                                                                  ContentMap contents,
                                                                  std::vector<std::string> script_patterns,
                                                                  std::optional<uint64_t> max_files,
                                                                  uint64_t max_file_bytes,
                                                                  std::optional<uint64_t> max_depth) {
  return virtual_files(Inventory(files), std::move(contents), std::move(script_patterns), max_files, max_file_bytes,
                       max_depth);
}

std::variant<std::unique_ptr<FileSet>, std::string> virtual_files(const Inventory& files, ContentMap contents,
                                                                  std::vector<std::string> script_patterns,
                                                                  std::optional<uint64_t> max_files,
                                                                  uint64_t max_file_bytes,
                                                                  std::optional<uint64_t> max_depth) {
  FileMap candidates;
  std::set<std::string, std::less<>> links;
  if (auto refusal = index_inventory(files, candidates, links)) return std::move(*refusal);
  if (auto refusal = check_contents(contents, candidates, links)) return std::move(*refusal);
  std::vector<ScriptPattern> patterns;
  if (auto refusal = compile_patterns(script_patterns, patterns)) return std::move(*refusal);

  auto source = std::make_unique<InventorySource>(std::move(contents), std::move(patterns),
                                                  InventorySource::Limits{max_files, max_depth, max_file_bytes});
  std::vector<FileIssue> issues;
  bool incomplete = false;
  SuppliedIgnores ignores = SuppliedIgnores::read(candidates, *source, issues, incomplete);
  FileMap visible = visible_files(candidates, ignores, max_depth);
  return FileSet::virtual_set(std::move(visible), std::move(issues), std::move(source), incomplete);
}

}  // namespace tessan::fileset
