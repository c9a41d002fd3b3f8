/*
 * Gives each rule kind, in precedence order, a full pass over the levels from the innermost
 * directory outward before the next kind is asked.
 */
#include "fileset/ignore_stack.h"

namespace tessan::fileset {

bool IgnoreStack::is_ignored(std::string_view path, bool is_dir) const {
  using gitignore::Verdict;
  for (auto kind : {&IgnoreLevel::extra, &IgnoreLevel::gitignore, &IgnoreLevel::exclude}) {
    for (auto level = levels_.rbegin(); level != levels_.rend(); ++level) {
      const auto& rules = (**level).*kind;
      if (!rules) continue;
      // Each level matches the path relative to its own directory: a prefix_length of 4 turns
      // "src/a.txt" into "a.txt".
      const Verdict verdict = rules->match(path.substr((*level)->prefix_length), is_dir);
      if (verdict != Verdict::none) return verdict == Verdict::ignore;
    }
  }
  return false;
}

}  // namespace tessan::fileset
