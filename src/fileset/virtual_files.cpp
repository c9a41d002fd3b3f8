// Building a file set from a caller's inventory: the inventory, contents and
// script patterns are checked in that order (the first refusal ends the
// build), the supplied ignore files are read, and the listed files are
// filtered by pruning, ignore rules and depth.
#include "fileset/virtual_files.h"

#include <algorithm>
#include <set>
#include <string_view>

#include "fileset/indexed_inventory.h"
#include "fileset/inventory_paths.h"
#include "fileset/inventory_source.h"
#include "fileset/supplied_ignores.h"
#include "lib/glob/glob.h"

namespace tessan::fileset {

namespace {

using Refusal = std::string;

/// Checks the content keys in path order, then drops those of links.
std::optional<Refusal> check_contents(ContentMap& contents, const FileMap& candidates,
                                      const std::set<std::string, std::less<>>& links) {
  // Each key must be a valid relative path naming a listed file or link; the first bad key in path
  // order refuses, e.g. content for "docs/x.md" when the inventory lists no such path.
  for (const auto& [path, bytes] : contents) {
    if (auto error = validate_relative_path(path)) return error;
    if (candidates.find(path) == candidates.end() && links.find(path) == links.end()) {
      return "content path is not present in the inventory: " + path;
    }
  }
  // Link contents are accepted, then dropped, which gives `InventorySource` the contents without
  // link entries that its constructor requires.
  for (const std::string& link : links) {
    if (auto it = contents.find(link); it != contents.end()) contents.erase(it);
  }
  return std::nullopt;
}

std::optional<Refusal> compile_patterns(const std::vector<std::string>& texts, std::vector<ScriptPattern>& out) {
  std::set<std::string_view> seen;
  // The shape is checked before the duplicate test, so every text is checked and a repeated one is
  // compiled only once.
  for (const std::string& text : texts) {
    if (!is_valid_script_pattern_shape(text)) return "invalid script pattern: " + text;
    if (!seen.insert(text).second) continue;
    glob::Compiled compiled = glob::compile_script_pattern(text);
    if (!compiled) return "invalid script pattern " + quoted(text) + ": " + compiled.error;
    out.push_back({std::move(*compiled.pattern), text.find('/') == std::string::npos});
  }
  return std::nullopt;
}

/// Per entry of the inventory: whether the ignore files hide it (false for
/// the pruned ones, which they are not asked about).
struct IgnoredEntries {
  std::vector<bool> ignored;
};

IgnoredEntries ignored_entries(const IndexedInventory& inventory, SuppliedIgnores& ignores) {
  IgnoredEntries out;
  out.ignored.reserve(inventory.files().size());
  for (const auto& [path, size] : inventory.files()) {
    // The index into `pruned()` is the count pushed so far, keeping both vectors aligned with the
    // inventory's path order; pruned entries get false without asking the ignore files.
    out.ignored.push_back(!inventory.pruned()[out.ignored.size()] && ignores.ignored(path));
  }
  return out;
}

/// The files that pruning, the ignore files and the depth limit leave
/// visible, in path order. With a memo, the verdicts of the ignore files
/// are taken from an earlier call that had the same ones.
FileMap visible_files(const IndexedInventory& inventory, SuppliedIgnores& ignores,
                      std::optional<uint64_t> max_depth, ParseMemo* memo) {
  const FileMap& files = inventory.files();
  std::shared_ptr<const IgnoredEntries> verdicts;
  // Without ignore files `verdicts` stays null and no entry counts as ignored.
  if (!ignores.empty()) {
    const auto decide = [&] { return ignored_entries(inventory, ignores); };
    // The memo entry has the empty path and the sources text as its bytes, so a later call with
    // the same ignore files, by path and bytes, takes these verdicts instead of walking the
    // inventory again.
    verdicts = memo ? memo->get<IgnoredEntries>("", ignores.sources(), decide)
                    : std::make_shared<const IgnoredEntries>(decide());
  }
  std::vector<bool> keep;
  keep.reserve(files.size());
  for (const auto& [path, size] : files) {
    const size_t at = keep.size();
    // Depth is the count of `/`: with `max_depth` 1, "a/b.txt" (one slash) stays and "a/b/c.txt"
    // (two) is dropped.
    const bool too_deep =
        max_depth && static_cast<uint64_t>(std::count(path.begin(), path.end(), '/')) > *max_depth;
    keep.push_back(!too_deep && !inventory.pruned()[at] && !(verdicts && verdicts->ignored[at]));
  }
  // The mask holds one flag per entry of `files` in its order, and `retain` keeps the flagged
  // entries of the copy.
  FileMap visible = files;
  visible.retain(keep);
  return visible;
}

}  // namespace

Inventory::Inventory(const std::vector<InventoryEntry>& entries) {
  reserve(entries.size());
  // Entries are added in the caller's order, one buffer append each.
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
  // Indexing can refuse; its text ends the build before the contents are checked.
  auto indexed = IndexedInventory::index(files);
  if (auto* refusal = std::get_if<std::string>(&indexed)) return std::move(*refusal);
  return virtual_files(*std::get<std::shared_ptr<const IndexedInventory>>(indexed), std::move(contents),
                       std::move(script_patterns), max_files, max_file_bytes, max_depth);
}

std::variant<std::unique_ptr<FileSet>, std::string> virtual_files(const IndexedInventory& inventory,
                                                                  ContentMap contents,
                                                                  std::vector<std::string> script_patterns,
                                                                  std::optional<uint64_t> max_files,
                                                                  uint64_t max_file_bytes,
                                                                  std::optional<uint64_t> max_depth,
                                                                  std::shared_ptr<ParseMemo> memo) {
  // Contents are checked before the patterns, so when both are bad the refusal names the contents.
  if (auto refusal = check_contents(contents, inventory.files(), inventory.links())) return std::move(*refusal);
  std::vector<ScriptPattern> patterns;
  if (auto refusal = compile_patterns(script_patterns, patterns)) return std::move(*refusal);

  // `Limits` lists `max_depth` before `max_file_bytes`, unlike this function's parameters, so the
  // braces place them in the struct's own order.
  auto source = std::make_unique<InventorySource>(std::move(contents), std::move(patterns),
                                                  InventorySource::Limits{max_files, max_depth, max_file_bytes});
  std::vector<FileIssue> issues;
  bool incomplete = false;
  // The ignore files are read from every listed path before filtering, and contents they lack are
  // recorded as requests on the source, which the set then owns.
  SuppliedIgnores ignores = SuppliedIgnores::read(inventory.files(), *source, issues, incomplete);
  FileMap visible = visible_files(inventory, ignores, max_depth, memo.get());
  // Issues and the incomplete mark from reading the ignore files travel into the set with the
  // source.
  auto set = FileSet::virtual_set(std::move(visible), std::move(issues), std::move(source), incomplete);
  // The memo may be null; the set keeps it for the parses it does later.
  set->share_parse_memo(std::move(memo));
  return set;
}

}  // namespace tessan::fileset
