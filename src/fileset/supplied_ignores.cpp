#include "fileset/supplied_ignores.h"

#include <algorithm>

#include "fileset/ignore_file_problem.h"
#include "fileset/inventory_source.h"
#include "fileset/request_kind.h"

namespace tessan::fileset {

namespace {

uint64_t slash_count(std::string_view path) { return static_cast<uint64_t>(std::count(path.begin(), path.end(), '/')); }

/// `text` preceded by its length, so that concatenations stay unambiguous.
void append_counted(std::string& out, std::string_view text) {
  out += std::to_string(text.size());
  out += ':';
  out += text;
}

}  // namespace

SuppliedIgnores SuppliedIgnores::read(const FileMap& candidates, const InventorySource& source,
                                      std::vector<FileIssue>& issues, bool& incomplete) {
  SuppliedIgnores out;
  const InventorySource::Limits& limits = source.limits();
  // Every listed `.gitignore` counts, even inside directories that pruning
  // or other ignore files hide.
  for (const auto& [path, size] : candidates) {
    if (!path.ends_with(".gitignore") || basename(path) != ".gitignore") continue;
    if (limits.max_depth && slash_count(path) > *limits.max_depth) continue;
    if (size > limits.max_file_bytes) {
      issues.push_back({std::string(path), ignore_file_too_large(limits.max_file_bytes)});
      incomplete = true;
      continue;
    }
    const VirtualSource::Fetched fetched = source.fetch(path);
    if (fetched.supply == VirtualSource::Supply::missing) {
      source.record(path);
      continue;
    }
    if (fetched.supply == VirtualSource::Supply::unavailable) {
      issues.push_back({std::string(path), ignore_file_declared_unavailable()});
      incomplete = true;
      continue;
    }
    if (fetched.bytes.size() > limits.max_file_bytes) {
      issues.push_back({std::string(path), ignore_file_too_large(limits.max_file_bytes)});
      incomplete = true;
      continue;
    }
    if (is_lfs_pointer(fetched.bytes)) {
      issues.push_back({std::string(path), "Git LFS pointer does not contain the file content"});
      incomplete = true;
      continue;
    }
    // Applied as the disk walk and git apply it: byte for byte, whatever
    // the encoding, and a line that is not a valid pattern is left out
    // silently while the other lines hold.
    const size_t slash = path.rfind('/');
    std::string dir(slash == std::string_view::npos ? std::string_view() : path.substr(0, slash));
    append_counted(out.sources_, path);
    append_counted(out.sources_, fetched.bytes);
    gitignore::RuleSet rules = gitignore::RuleSet::from_text(dir.empty() ? "." : dir, fetched.bytes);
    out.by_dir_.emplace(std::move(dir), std::move(rules));
  }
  for (const auto& [dir, rules] : out.by_dir_) out.by_hash_.insert(dir, &rules);
  return out;
}

bool SuppliedIgnores::ignored(std::string_view path) {
  if (by_dir_.empty()) return false;
  const size_t slash = path.rfind('/');
  enter(slash == std::string_view::npos ? std::string_view() : path.substr(0, slash));
  if (levels_.back().excluded) return true;
  return walk_.match(path, /*is_dir=*/false) == gitignore::Verdict::ignore;
}

// Keeps the levels that `parent` shares with the current path and pushes
// one for each further directory of it.
void SuppliedIgnores::enter(std::string_view parent) {
  // The next file of the same directory keeps every level as it is.
  if (levels_.size() > 1 && parent == current_) return;
  if (levels_.empty()) {
    levels_.emplace_back();
    if (auto it = by_dir_.find(std::string_view()); it != by_dir_.end()) walk_.adopt(it->second);
  }
  size_t common = 0;
  const size_t limit = std::min(parent.size(), current_.size());
  while (common < limit && parent[common] == current_[common]) ++common;
  // A level survives when its directory is a whole-component prefix of
  // `parent`; the root always does.
  while (levels_.size() > 1) {
    const size_t end = levels_.back().end;
    if (end <= common && (end == parent.size() || parent[end] == '/')) break;
    if (!levels_.back().excluded) walk_.leave();
    levels_.pop_back();
  }
  current_.assign(parent);
  size_t start = levels_.back().end;
  while (start < parent.size()) {
    if (start > 0) ++start;  // past the `/`
    const size_t slash = parent.find('/', start);
    const size_t end = slash == std::string_view::npos ? parent.size() : slash;
    push_level(parent.substr(0, end), parent.substr(start, end - start));
    start = end;
  }
}

// Git tests a directory against the ignore files above it before it reads
// the directory's own; an ignored directory is not entered at all, so
// nothing below it is tested again.
void SuppliedIgnores::push_level(std::string_view dir, std::string_view name) {
  Level level;
  level.end = dir.size();
  level.hash = child_hash(levels_.back().hash, levels_.size() == 1, name);
  level.excluded =
      levels_.back().excluded || walk_.match(dir, /*is_dir=*/true) == gitignore::Verdict::ignore;
  if (!level.excluded) {
    walk_.enter(name);
    if (const gitignore::RuleSet* const* rules = by_hash_.find(dir, level.hash)) walk_.adopt(**rules);
  }
  levels_.push_back(level);
}

}  // namespace tessan::fileset
