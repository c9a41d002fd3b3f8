/*
 * Holds a virtual set's caller-supplied contents and records the files to ask the caller for.
 * `fetch` answers reads from the content map, and `record_pending_read` files a request for a
 * read, subject to the script rules. `requests` hands out one batch of the smallest priority
 * value, bounded by the `max_files` budget and a byte budget. Request state and allowed scripts
 * each sit behind their own mutex, and the discovery flag is atomic, so the const methods can
 * change them through a shared reference.
 */
#include "fileset/inventory_source.h"

#include <algorithm>
#include <limits>

#include "fileset/request_kind.h"

namespace tessan::fileset {

namespace {

// Counts contents whose path holds at most `max_depth` slashes: with 1, "a/b" counts and "a/b/c"
// does not. With no depth limit, every entry counts.
uint64_t count_within_depth(const ContentMap& contents, std::optional<uint64_t> max_depth) {
  if (!max_depth) return contents.size();
  uint64_t n = 0;
  for (const auto& [path, bytes] : contents) {
    if (static_cast<uint64_t>(std::count(path.begin(), path.end(), '/')) <= *max_depth) ++n;
  }
  return n;
}

}  // namespace

bool ScriptPattern::matches(std::string_view path) const {
  return pattern.matches(basename_only ? basename(path) : path);
}

InventorySource::InventorySource(ContentMap contents, std::vector<ScriptPattern> script_patterns, Limits limits)
    : contents_(std::move(contents)),
      script_patterns_(std::move(script_patterns)),
      limits_(limits),
      supplied_count_(count_within_depth(contents_, limits.max_depth)) {}

// A path absent from the map gives a default `Fetched`, an entry without bytes is reported as
// declared unavailable, and otherwise its bytes are returned.
VirtualSource::Fetched InventorySource::fetch(std::string_view path) const {
  const auto it = contents_.find(path);
  if (it == contents_.end()) return {};
  if (!it->second) return {Supply::unavailable, {}};
  return {Supply::bytes, *it->second};
}

void InventorySource::record(std::string_view path) const {
  std::lock_guard lock(requests_mutex_);
  if (requests_.find(path) != requests_.end()) return;  // the first recording stays
  // The reason and priority depend on the path alone.
  const RequestKind kind = request_kind(path);
  requests_.emplace(std::string(path), model::FileRequest{std::string(path), std::string(kind.reason), kind.priority});
}

bool InventorySource::matches_any_pattern(std::string_view path) const {
  return std::any_of(script_patterns_.begin(), script_patterns_.end(),
                     [&](const ScriptPattern& p) { return p.matches(path); });
}

// Scripts are requested only when something asked for them: an explicit
// allowance, their role as configuration, or the hint patterns once script
// discovery is on. Every other file is requested on its first read.
void InventorySource::record_pending_read(std::string_view path) const {
  // The allowance lock is released before the request lock is taken in `record`, so the two
  // mutexes are never held together.
  bool allowed;
  {
    std::lock_guard lock(allowed_mutex_);
    allowed = allowed_scripts_.find(path) != allowed_scripts_.end();
  }
  if (is_script(path) && !allowed && !is_manifest_or_config_script(path) &&
      !(script_discovery_.load(std::memory_order_relaxed) && matches_any_pattern(path))) {
    return;
  }
  record(path);
}

bool InventorySource::is_pending(std::string_view path) const {
  std::lock_guard lock(requests_mutex_);
  return requests_.find(path) != requests_.end();
}

void InventorySource::allow_script(std::string path) const {
  std::lock_guard lock(allowed_mutex_);
  allowed_scripts_.insert(std::move(path));
}

std::vector<std::string> InventorySource::hinted_scripts(const FileMap& files, std::string_view dir) const {
  // With discovery off, nothing is hinted. A `dir` of "" or "." scans every path; "tools" scans
  // only paths from `lower_bound("tools/")` that start with that prefix.
  if (!script_discovery_.load(std::memory_order_relaxed)) return {};
  std::string prefix;
  if (!dir.empty() && dir != ".") prefix = std::string(dir) + "/";
  std::vector<std::string> out;
  std::set<std::string_view> seen;
  // Output follows pattern order, then path order within a pattern; `seen` keeps a path matched by
  // two patterns only once.
  for (const ScriptPattern& pattern : script_patterns_) {
    for (auto it = files.lower_bound(prefix); it != files.end() && it->first.starts_with(prefix); ++it) {
      const std::string_view path = it->first;
      if (is_script(path) && pattern.matches(path) && seen.insert(path).second) out.emplace_back(path);
    }
  }
  return out;
}

bool InventorySource::has_ignore_requests() const {
  std::lock_guard lock(requests_mutex_);
  return std::any_of(requests_.begin(), requests_.end(),
                     [](const auto& entry) { return entry.second.priority == kIgnoreRulesPriority; });
}

std::vector<model::FileRequest> InventorySource::requests(const FileSet& owner) const {
  std::lock_guard lock(requests_mutex_);
  if (requests_.empty()) return {};
  // Only requests sharing the smallest priority value go out in one call; the others wait for
  // later calls.
  uint32_t priority = std::numeric_limits<uint32_t>::max();
  for (const auto& [path, request] : requests_) priority = std::min(priority, request.priority);
  uint64_t batch = kRequestBatchFiles;
  if (limits_.max_files) {
    // Once the supplied count reaches `max_files`, no more may be asked: the set is marked
    // incomplete. Otherwise, with `max_files` 100 and 97 supplied, the batch is capped at 3.
    if (supplied_count_ >= *limits_.max_files) {
      owner.mark_incomplete();
      return {};
    }
    batch = std::min<uint64_t>(batch, *limits_.max_files - supplied_count_);
  }
  // A batch is sized by the bytes the caller must upload, not by a count:
  // the number of calls then grows with the number of priority classes, not
  // with the size of the repository. The first request always fits.
  std::vector<model::FileRequest> out;
  uint64_t bytes = 0;
  const FileMap& files = owner.files();
  for (const auto& [path, request] : requests_) {
    if (out.size() >= batch) break;
    if (request.priority != priority) continue;
    const auto listed = files.find(path);
    // A path missing from the file map weighs 0 bytes; a listed one weighs at most
    // `max_file_bytes`.
    const uint64_t size = listed == files.end() ? 0 : std::min((*listed).second, limits_.max_file_bytes);
    if (!out.empty() && bytes + size > kRequestBatchBytes) break;
    bytes += size;
    out.push_back(request);
  }
  return out;
}

std::optional<uint64_t> InventorySource::spent_budget() const {
  // Reports `max_files` only when the budget is used up while requests still wait, the case in
  // which `requests` returns nothing.
  if (!limits_.max_files || supplied_count_ < *limits_.max_files) return std::nullopt;
  std::lock_guard lock(requests_mutex_);
  if (requests_.empty()) return std::nullopt;
  return limits_.max_files;
}

}  // namespace tessan::fileset
