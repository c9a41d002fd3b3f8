// The ignore files in force along one path of nested directories, as git
// applies them (`man gitignore`): an entry is tested against the ignore file
// of its own directory and of every directory above it, and the deepest file
// holding a matching line decides.
#pragma once

#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "lib/gitignore/gitignore.h"

namespace tessan::gitignore {

/// A walk down a tree of directories, the root first. Testing an entry costs
/// the ignore files that hold a line which may match it (by its name, its
/// extension, a first component, or a line no index narrows), not every
/// file above it; entering a directory costs the `**` lines still able to
/// match below it. Memory grows with the changes those lines see, not with
/// the depth times their number.
class Nested {
 public:
  Nested();
  /// Enters the subdirectory `name` of the current directory.
  void enter(std::string_view name);
  /// Goes back to the parent of the current directory (never past the root).
  void leave();
  /// Brings `rules`, the ignore file of the current directory, into force
  /// there and below; at most once per directory. `rules` must outlive the
  /// walk's stay in the directory.
  void adopt(const RuleSet& rules);
  /// Directories entered below the root.
  size_t depth() const { return dirs_.size() - 1; }

  /// The verdict for an entry of the current directory, as a directory
  /// (`is_dir`) or a file. `path` names it from the root: the names entered
  /// joined by `/`, then `/` and the entry's name.
  Verdict match(std::string_view path, bool is_dir) const;

 private:
  struct Dir {
    size_t offset = 0;  ///< bytes of an entry's `path` before its path relative to this directory
    const RuleSet* rules = nullptr;
    std::vector<uint64_t> states;  ///< walk states of the `**` lines of `rules`, at the current directory
    size_t generic_before = 0;     ///< sizes of the undo records when the directory was entered
    size_t removed_before = 0;
    size_t changes_before = 0;
    size_t alive_added = 0;  ///< walk states started by `adopt`
    bool keyed = false;      ///< the keys of `rules` are in `keyed_`
  };
  /// A `**` line whose walk state is not yet dead: the depth of its file and its slot.
  struct Alive {
    uint32_t depth;
    uint32_t slot;
  };
  struct Removed {
    size_t position;
    Alive item;
  };
  struct Change {
    uint32_t depth;
    uint32_t slot;
    uint64_t old;
  };
  template <typename F>
  static void for_each_key(const RuleSet& rules, F&& f);

  void register_keys(uint32_t depth);

  std::vector<Dir> dirs_;
  /// While a single directory of the walk has an ignore file, its keys stay
  /// out of `keyed_` (it is the one candidate anyway): this is its depth.
  /// Once a second one comes, both are keyed.
  int64_t lone_ = -1;
  size_t keyed_dirs_ = 0;
  /// Depths (ascending) of the files in force with a line that only an
  /// entry of this name or extension can match.
  std::unordered_map<std::string_view, std::vector<uint32_t>> keyed_;
  /// Depths (ascending) of the files in force with a line that any entry may match.
  std::vector<uint32_t> generic_;
  std::vector<Alive> alive_;
  // Undo records, so that leaving a directory restores the walk exactly.
  std::vector<Removed> removed_;
  std::vector<Change> changes_;
};

}  // namespace tessan::gitignore
