#include "fileset/supplied_ignores.h"

#include <algorithm>

#include "fileset/inventory_source.h"
#include "fileset/request_kind.h"
#include "lib/text/utf8.h"

namespace tessan::fileset {

namespace {

uint64_t slash_count(std::string_view path) { return static_cast<uint64_t>(std::count(path.begin(), path.end(), '/')); }

/// The verdict of one ignore file for the directory `rel` (relative to the
/// file's directory) and then its parents, nearest first; the first that a
/// line matches decides.
gitignore::Verdict directories_verdict(const gitignore::RuleSet& rules, std::string_view rel) {
  while (!rel.empty()) {
    const gitignore::Verdict v = rules.match(rel, /*is_dir=*/true);
    if (v != gitignore::Verdict::none) return v;
    const size_t slash = rel.rfind('/');
    rel = slash == std::string_view::npos ? std::string_view() : rel.substr(0, slash);
  }
  return gitignore::Verdict::none;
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
      incomplete = true;
      continue;
    }
    const VirtualSource::Fetched fetched = source.fetch(path);
    if (fetched.supply == VirtualSource::Supply::missing) {
      source.record(path);
      continue;
    }
    if (fetched.supply == VirtualSource::Supply::unavailable || fetched.bytes.size() > limits.max_file_bytes) {
      incomplete = true;
      continue;
    }
    if (is_lfs_pointer(fetched.bytes)) {
      issues.push_back({path, "Git LFS pointer does not contain the file content"});
      incomplete = true;
      continue;
    }
    if (!text::is_valid_utf8(fetched.bytes)) {
      issues.push_back({path, "ignore file is not valid UTF-8"});
      incomplete = true;
      continue;
    }
    const size_t slash = path.rfind('/');
    std::string dir = slash == std::string::npos ? std::string() : path.substr(0, slash);
    std::vector<gitignore::LineError> errors;
    gitignore::RuleSet rules = gitignore::RuleSet::from_text(dir.empty() ? "." : dir, fetched.bytes, &errors);
    for (const gitignore::LineError& e : errors) {
      issues.push_back({path, "invalid ignore rule on line " + std::to_string(e.line) + ": " + e.message});
      incomplete = true;
    }
    out.by_dir_.emplace(std::move(dir), std::move(rules));
  }
  return out;
}

bool SuppliedIgnores::ignored(std::string_view path) {
  if (by_dir_.empty()) return false;
  const size_t last_slash = path.rfind('/');
  const std::string_view parent = last_slash == std::string_view::npos ? std::string_view() : path.substr(0, last_slash);
  if (!cached_parent_ || *cached_parent_ != parent) {
    cached_parent_ = std::string(parent);
    cached_.clear();
    auto consider = [&](std::string_view dir) {
      const auto it = by_dir_.find(dir);
      if (it == by_dir_.end()) return;
      const std::string_view rel_parent =
          dir.size() >= parent.size() ? std::string_view() : parent.substr(dir.empty() ? 0 : dir.size() + 1);
      cached_.push_back({&it->second, dir.size(), directories_verdict(it->second, rel_parent)});
    };
    consider("");
    for (size_t slash = path.find('/'); slash != std::string_view::npos; slash = path.find('/', slash + 1)) {
      consider(path.substr(0, slash));
    }
  }
  // The deepest file with a verdict decides, so the search starts there.
  for (auto a = cached_.rbegin(); a != cached_.rend(); ++a) {
    const std::string_view rel = a->dir_length == 0 ? path : path.substr(a->dir_length + 1);
    gitignore::Verdict v = a->rules->match(rel, /*is_dir=*/false);
    if (v == gitignore::Verdict::none) v = a->dirs_verdict;
    if (v != gitignore::Verdict::none) return v == gitignore::Verdict::ignore;
  }
  return false;
}

}  // namespace tessan::fileset
