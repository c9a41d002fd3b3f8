// The ignore rules in force at one point of the disk walk: one level per
// walked directory on the current path that holds ignore files.
#pragma once

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "lib/gitignore/gitignore.h"

namespace tessan::fileset {

/// The rules one directory contributes, by kind.
struct IgnoreLevel {
  size_t prefix_length = 0;  ///< bytes of the directory's relative path plus its `/` (0 for the root)
  std::optional<gitignore::RuleSet> extra;      ///< the caller's extra ignore files, in their order
  std::optional<gitignore::RuleSet> gitignore;  ///< `.gitignore`
  std::optional<gitignore::RuleSet> exclude;    ///< `.git/info/exclude`
  bool empty() const { return !extra && !gitignore && !exclude; }
};

/// Copies share the levels, which never change once pushed, so a copy taken
/// for a subtree costs one pointer per level.
class IgnoreStack {
 public:
  void push(IgnoreLevel level) { levels_.push_back(std::make_shared<const IgnoreLevel>(std::move(level))); }
  void pop() { levels_.pop_back(); }

  /// Whether the entry at `path` (relative to the walk root) is ignored.
  /// The extra ignore files decide first, then `.gitignore`, then
  /// `.git/info/exclude`; within a kind the nearest directory whose file has
  /// a matching line decides, and within a file the last matching line.
  bool is_ignored(std::string_view path, bool is_dir) const;

 private:
  std::vector<std::shared_ptr<const IgnoreLevel>> levels_;
};

}  // namespace tessan::fileset
