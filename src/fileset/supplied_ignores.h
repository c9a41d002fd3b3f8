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

 private:
  std::map<std::string, gitignore::RuleSet, std::less<>> by_dir_;

  /// An ignore file with `**` rules in force for the entries of a
  /// directory: its walk state must follow every directory entered.
  struct Walking {
    const gitignore::RuleSet* rules;
    size_t state_offset;  ///< its first state word in the states of every level below its own
  };
  /// One directory of the current path, the root first. The ignore files
  /// in force are those of this level and the levels above it, each
  /// named once by its own level, so a deep chain holds no copy of them
  /// per level.
  struct Level {
    size_t end = 0;  ///< bytes of `current_` that name this directory
    bool excluded = false;
    const gitignore::RuleSet* rules = nullptr;  ///< this directory's own ignore file
    size_t state_offset = 0;                    ///< of `rules`, as in `Walking`
    std::vector<Walking> walking;               ///< shallow to deep
    std::vector<uint64_t> states;
  };
  void enter(std::string_view parent);
  void push_level(std::string_view dir, std::string_view name);
  static void adopt(Level& level, const gitignore::RuleSet& rules);
  /// The verdict of the ignore files in force at `levels_[depth]`.
  gitignore::Verdict verdict(size_t depth, std::string_view path, bool is_dir) const;

  std::string current_;  ///< the directory of the last path asked about
  std::vector<Level> levels_;
};

}  // namespace tessan::fileset
