// Ignore files supplied with an inventory: which ones to read, and the
// verdict of all of them for one path.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fileset/file_set.h"
#include "lib/gitignore/gitignore.h"

namespace tessan::fileset {

class InventorySource;

/// The rule sets of the supplied `.gitignore` files, by directory ("" for
/// the root).
class SuppliedIgnores {
 public:
  /// Reads every `.gitignore` among `candidates` (deeper than `max_depth`
  /// ones aside): a missing content becomes an "ignore rules" request, an
  /// unusable one an issue or the incomplete mark, and rejected lines are
  /// reported while the others stay in force.
  static SuppliedIgnores read(const FileMap& candidates, const InventorySource& source,
                              std::vector<FileIssue>& issues, bool& incomplete);

  /// Whether `path` (a file) is ignored. Ignore files apply from the root
  /// down; in each, the path itself and then its directories, nearest
  /// first, are tested, and the first that some line matches takes that
  /// file's verdict (its last matching line). The deepest verdict counts.
  /// Not const: remembers the directory verdicts of the last directory
  /// asked about, since files come grouped by directory in path order.
  bool ignored(std::string_view path);

  bool empty() const { return by_dir_.empty(); }

 private:
  // Ordered by directory text; the ancestors of a path are looked up one by
  // one, so they apply shallow to deep.
  std::map<std::string, gitignore::RuleSet, std::less<>> by_dir_;

  /// For the files of one directory: each applicable ignore file, shallow to
  /// deep, with the length of its directory and the verdict that the
  /// directories of the path give in it.
  struct Applicable {
    const gitignore::RuleSet* rules;
    size_t dir_length;
    gitignore::Verdict dirs_verdict;
  };
  std::optional<std::string> cached_parent_;
  std::vector<Applicable> cached_;
};

}  // namespace tessan::fileset
