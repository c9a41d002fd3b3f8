// Ignore files supplied with an inventory: which ones to read, and the
// verdict of all of them for one path.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fileset/directory_table.h"
#include "fileset/file_set.h"
#include "lib/gitignore/gitignore.h"
#include "lib/gitignore/nested.h"

namespace tessan::fileset {

class InventorySource;

/// The rule sets of the supplied `.gitignore` files, by directory ("" for
/// the root).
class SuppliedIgnores {
 public:
  SuppliedIgnores() = default;
  // The table by hash points into the set's own map, which a move keeps.
  SuppliedIgnores(SuppliedIgnores&&) = default;
  SuppliedIgnores(const SuppliedIgnores&) = delete;
  SuppliedIgnores& operator=(const SuppliedIgnores&) = delete;

  /// Reads every `.gitignore` among `candidates` (deeper than `max_depth`
  /// ones aside): a missing content becomes an "ignore rules" request, an
  /// unusable one an issue or the incomplete mark, and rejected lines are
  /// reported while the others stay in force.
  static SuppliedIgnores read(const FileMap& candidates, const InventorySource& source,
                              std::vector<FileIssue>& issues, bool& incomplete);

  /// Whether `path` (a file) is ignored, as git decides it: the
  /// directories of the path are tested from the top, each against the
  /// ignore files above it; an ignored directory hides everything below it,
  /// and no rule can re-include a file there. Otherwise the file itself is
  /// tested. In each test the deepest ignore file with a matching line
  /// decides (its last matching line). Not const: keeps the verdicts of the
  /// directories of the last path asked about, so a sequence of paths in
  /// path order costs each directory one test.
  bool ignored(std::string_view path);

  bool empty() const { return by_dir_.empty(); }

  /// The ignore files in force, each by its path and bytes, in path order
  /// and without ambiguity: two sets with the same sources decide every
  /// path alike.
  const std::string& sources() const { return sources_; }

 private:
  std::map<std::string, gitignore::RuleSet, std::less<>> by_dir_;
  std::string sources_;
  DirectoryTable<const gitignore::RuleSet*> by_hash_;  ///< `by_dir_` by path hash

  /// One directory of the current path, the root first.
  struct Level {
    size_t end = 0;  ///< bytes of `current_` that name this directory
    bool excluded = false;  ///< then the walk below does not enter it
    uint64_t hash = kPathHashSeed;  ///< of the directory's path
  };
  void enter(std::string_view parent);
  void push_level(std::string_view dir, std::string_view name);

  std::string current_;  ///< the directory of the last path asked about
  std::vector<Level> levels_;
  gitignore::Nested walk_;  ///< the directories of `levels_` that are not excluded
};

}  // namespace tessan::fileset
