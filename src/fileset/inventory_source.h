// The virtual state of a file set built from a caller's inventory: the
// supplied contents, the script patterns, the limits, and the request
// protocol (pending reads become file requests; one priority class of them
// is returned per call).
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "fileset/virtual_files.h"
#include "fileset/virtual_source.h"
#include "lib/glob/glob.h"

namespace tessan::fileset {

/// A compiled `script_patterns` hint.
struct ScriptPattern {
  glob::Pattern pattern;
  /// The pattern holds no `/` and is matched against the last component.
  bool basename_only = false;

  bool matches(std::string_view path) const;
};

class InventorySource final : public VirtualSource {
 public:
  struct Limits {
    std::optional<uint64_t> max_files;
    std::optional<uint64_t> max_depth;
    uint64_t max_file_bytes = kMaxDiskReadBytes;
  };

  /// `contents` must hold no entry for a symbolic-link inventory entry.
  InventorySource(ContentMap contents, std::vector<ScriptPattern> script_patterns, Limits limits);

  /// Records a request for `path` unless one is recorded already.
  void record(std::string_view path) const;

  uint64_t max_file_bytes() const override { return limits_.max_file_bytes; }
  Fetched fetch(std::string_view path) const override;
  void record_pending_read(std::string_view path) const override;
  bool is_pending(std::string_view path) const override;
  void allow_script(std::string path) const override;
  std::vector<std::string> hinted_scripts(const FileMap& files, std::string_view dir) const override;
  void enable_script_discovery() const override { script_discovery_.store(true, std::memory_order_relaxed); }
  bool has_ignore_requests() const override;
  std::vector<model::FileRequest> requests(const FileSet& owner) const override;
  std::optional<uint64_t> spent_budget() const override;

  const ContentMap& contents() const { return contents_; }
  const Limits& limits() const { return limits_; }

 private:
  bool matches_any_pattern(std::string_view path) const;

  const ContentMap contents_;
  const std::vector<ScriptPattern> script_patterns_;
  const Limits limits_;
  /// Contents entries within `max_depth`: what the caller has uploaded
  /// towards `max_files`.
  const uint64_t supplied_count_;

  mutable std::atomic<bool> script_discovery_{false};
  mutable std::mutex allowed_mutex_;
  mutable std::set<std::string, std::less<>> allowed_scripts_;
  mutable std::mutex requests_mutex_;
  mutable std::map<std::string, model::FileRequest, std::less<>> requests_;
};

}  // namespace tessan::fileset
