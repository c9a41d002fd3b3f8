// The file set: the one view of the repository through which all analysis
// reads. It comes in two kinds behind this one interface: a disk set built by
// `walk_fs` (walk.h) and a virtual set built from a caller's inventory by
// `virtual_files` (virtual_files.h). Ecosystems receive it by const reference;
// its few mutable parts (the incomplete flag, script discovery, allowed
// scripts and recorded requests) change only in one direction and are safe
// to change through that shared reference.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "fileset/file_map.h"
#include "fileset/parse_memo.h"
#include "model/records.h"

namespace tessan::fileset {

/// The fixed bound of a disk read: 2 MiB.
inline constexpr uint64_t kMaxDiskReadBytes = 2097152;

/// A problem met while building the set.
struct FileIssue {
  std::string path;
  std::string message;
};

class VirtualSource;  // the state only a caller-supplied set has (virtual_source.h)

/// Hashes paths held as strings and looked up as views.
struct PathHash {
  using is_transparent = void;
  size_t operator()(std::string_view path) const { return std::hash<std::string_view>{}(path); }
};

class FileSet {
 public:
  enum class Kind { disk, virtual_inventory };

  /// A disk set over `root` (the walked directory, exactly as passed).
  /// `follow_links` says whether the walk followed symbolic links; reads of
  /// the set follow them exactly then, and only to targets inside the root.
  /// `root_fd`, when not -1, is a descriptor of that directory that the
  /// set takes over and reads through, rather than opening the root anew
  /// for every read.
  static std::unique_ptr<FileSet> disk(std::string root, FileMap files, std::vector<FileIssue> issues,
                                       bool truncated, bool incomplete, bool follow_links = false, int root_fd = -1);
  /// Bytes of listed files read while they were walked, by path: a read of
  /// one of them takes these bytes rather than reading the file again.
  using ReadAhead = std::unordered_map<std::string, std::string, PathHash, std::equal_to<>>;
  void keep_read_ahead(ReadAhead bytes) { read_ahead_ = std::move(bytes); }
  /// A virtual set; `root` is ".".
  static std::unique_ptr<FileSet> virtual_set(FileMap files, std::vector<FileIssue> issues,
                                              std::unique_ptr<VirtualSource> source, bool incomplete);
  ~FileSet();
  FileSet(const FileSet&) = delete;
  FileSet& operator=(const FileSet&) = delete;

  Kind kind() const { return kind_; }
  bool is_virtual() const { return kind_ == Kind::virtual_inventory; }
  /// Disk: the walked directory as passed (file-system bytes). Virtual: ".".
  const std::string& root() const { return root_; }
  const std::vector<FileIssue>& issues() const { return issues_; }
  const FileMap& files() const { return files_; }
  bool contains(std::string_view path) const { return files_.find(path) != files_.end(); }
  bool truncated() const { return truncated_; }
  bool incomplete() const { return incomplete_.load(std::memory_order_relaxed); }
  void mark_incomplete() const { incomplete_.store(true, std::memory_order_relaxed); }
  /// The byte cap that applies to one content: 2 MiB on disk, the caller's
  /// `max_file_bytes` for an inventory.
  uint64_t read_cap() const;

  /// The text of a listed file, or nothing when it is unavailable for any
  /// reason (absent, too large, unreadable, LFS pointer, not UTF-8, or still
  /// to be supplied by the caller).
  std::optional<std::string> read_str(std::string_view path) const;
  /// `read_str` without the UTF-8 check: the bytes as stored, for readers
  /// that decode a source file's text themselves.
  std::optional<std::string> read_bytes(std::string_view path) const;
  /// Records that the analysis read `path` but could not use it (`message`
  /// says why); the result is then partial and names the file.
  void note_unusable(std::string path, std::string message) const;
  /// What `note_unusable` recorded, in the order it was.
  std::vector<FileIssue> unusable_files() const;
  /// Every listed path below `dir` ("" for the root), at any depth, in order.
  std::vector<std::string_view> under(std::string_view dir) const;
  /// Directories ("" for the root) holding a file named `name`, sorted.
  /// Only directories at or below `below` when it is not empty: that
  /// passes over the files below it alone, so a question asked once per
  /// project does not cost a pass over the repository each time.
  std::vector<std::string> dirs_with(std::string_view name, std::string_view below = {}) const;
  /// `dirs_with` of each of `names`, in one pass over the paths.
  std::vector<std::vector<std::string>> dirs_with_each(const std::vector<std::string_view>& names,
                                                       std::string_view below = {}) const;

  // Request protocol; every one of these is a no-op (or empty) on disk.
  bool is_pending(std::string_view path) const;
  void allow_script(std::string path) const;
  std::vector<std::string> hinted_scripts(std::string_view dir) const;
  void enable_script_discovery() const;
  bool has_ignore_requests() const;
  std::vector<model::FileRequest> requests() const;
  /// The caller's `max_files` when that budget withholds every recorded
  /// request; nothing otherwise (and always on disk).
  std::optional<uint64_t> spent_request_budget() const;

  /// The virtual state, or null for a disk set.
  const VirtualSource* virtual_source() const { return virtual_.get(); }

  /// Parses kept across the calls that share one caller's inventory, or
  /// null: a scan, or an inventory passed as a list, parses every time.
  ParseMemo* parse_memo() const { return memo_.get(); }
  void share_parse_memo(std::shared_ptr<ParseMemo> memo) { memo_ = std::move(memo); }

 private:
  FileSet() = default;
  Kind kind_ = Kind::disk;
  std::string root_;
  std::vector<FileIssue> issues_;
  FileMap files_;
  bool truncated_ = false;
  mutable std::atomic<bool> incomplete_{false};
  mutable std::mutex late_issues_mutex_;
  mutable std::vector<FileIssue> late_issues_;
  std::unique_ptr<VirtualSource> virtual_;
  bool follow_links_ = false;
  int root_fd_ = -1;
  ReadAhead read_ahead_;
  std::shared_ptr<ParseMemo> memo_;
};

/// Reads a disk file of at most 2 MiB without following a final symbolic
/// link unless `follow_links`, without blocking on special files; nothing on
/// any failure or when the file is larger.
std::optional<std::string> read_bounded_bytes(const std::string& path, bool follow_links = true);

/// Whether `bytes` start with the first line of a version 1 Git LFS pointer.
bool is_lfs_pointer(std::string_view bytes);

/// Directory names pruned whatever they hold (`.git`, `node_modules`, ...).
bool is_always_pruned_dir_name(std::string_view name);
/// `env`, `build` and `dist`: pruned only when they hold a virtualenv or
/// package-build marker.
bool is_conditionally_pruned_dir_name(std::string_view name);
/// The marker entries tested for the conditional names, in test order.
inline constexpr std::string_view kPruneMarkers[] = {"pyvenv.cfg", "bin/activate", "PKG-INFO"};

}  // namespace tessan::fileset
