/*
 * Reads and queries a listed file set drawn from one of two sources: a disk set opens files below
 * its root directory by relative opens, using bytes held in `read_ahead_` when present, and a
 * virtual set asks its VirtualSource for supplied bytes. Each read first finds the path in the
 * sorted FileMap and checks its listed size against the read bound. A listed file that proves
 * oversized, unreadable, non-UTF-8 or an LFS pointer marks the set incomplete instead of failing
 * the call, except one a virtual source has yet to supply, which is recorded as pending. Directory
 * queries walk the map's contiguous range below a prefix.
 */
#include "fileset/file_set.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

#include "fileset/disk_read.h"
#include "fileset/paths.h"
#include "fileset/virtual_source.h"
#include "lib/text/utf8.h"

namespace tessan::fileset {

namespace {

// Reads a listed file of a disk set below the root, by relative opens:
// without links no component may be one; with links the target must still
// lie inside the root, as it did when the walk listed it.
std::optional<std::string> read_disk_file(int root_fd, const std::string& root, std::string_view path,
                                          uint64_t listed_size, bool follow_links) {
  // A negative `root_fd` means the set holds no open root: the root is then opened by its path for
  // this one read and closed again before returning.
  const int dir = root_fd >= 0 ? root_fd : openat_retrying(AT_FDCWD, root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return std::nullopt;
  std::optional<std::string> bytes;
  // The identity is needed only to keep followed links inside the root.
  const std::optional<RootId> id = follow_links ? root_id(dir) : RootId{};
  // When the root cannot be identified the read yields nothing.
  if (id) bytes = read_below(dir, path, follow_links, *id, listed_size);
  if (dir != root_fd) ::close(dir);
  return bytes;
}

}  // namespace

std::unique_ptr<FileSet> FileSet::disk(std::string root, FileMap files, std::vector<FileIssue> issues, bool truncated,
                                       bool incomplete, bool follow_links, int root_fd) {
  std::unique_ptr<FileSet> fs(new FileSet());
  // The set now owns the descriptor; the destructor closes it.
  fs->root_fd_ = root_fd;
  fs->root_ = std::move(root);
  fs->files_ = std::move(files);
  fs->issues_ = std::move(issues);
  fs->truncated_ = truncated;
  fs->incomplete_ = incomplete;
  fs->follow_links_ = follow_links;
  return fs;
}

std::unique_ptr<FileSet> FileSet::virtual_set(FileMap files, std::vector<FileIssue> issues,
                                              std::unique_ptr<VirtualSource> source, bool incomplete) {
  std::unique_ptr<FileSet> fs(new FileSet());
  fs->kind_ = Kind::virtual_inventory;
  fs->root_.assign(1, '.');  // (a plain ".", written so to spare GCC 12 a false -Wrestrict)
  fs->files_ = std::move(files);
  fs->issues_ = std::move(issues);
  fs->virtual_ = std::move(source);
  fs->incomplete_ = incomplete;
  return fs;
}

FileSet::~FileSet() {
  if (root_fd_ >= 0) ::close(root_fd_);
}

// A virtual set's source sets its own bound; disk reads are held to the disk read bound.
uint64_t FileSet::read_cap() const { return virtual_ ? virtual_->max_file_bytes() : kMaxDiskReadBytes; }

std::optional<std::string> FileSet::read_str(std::string_view path) const {
  auto content = read_bytes(path);
  // Bytes that are not valid UTF-8 count as an unusable file: the set is marked incomplete rather
  // than the text being returned.
  if (content && !text::is_valid_utf8(*content)) {
    mark_incomplete();
    return std::nullopt;
  }
  return content;
}

std::optional<std::string> FileSet::read_bytes(std::string_view path) const {
  const auto it = files_.find(path);
  if (it == files_.end()) return std::nullopt;
  // The listed size is checked before any read, so a file over the bound is never opened.
  if (it->second > read_cap()) {
    mark_incomplete();
    return std::nullopt;
  }
  std::optional<std::string> content;
  if (!virtual_) {
    if (const auto ahead = read_ahead_.find(path); ahead != read_ahead_.end()) {
      content = ahead->second;
    } else {
      // Passing the listed size lets the read skip `fstat` when the bytes read match it.
      content = read_disk_file(root_fd_, root_, path, it->second, follow_links_);
    }
  } else {
    const VirtualSource::Fetched fetched = virtual_->fetch(path);
    if (fetched.supply == VirtualSource::Supply::missing) {
      // Not supplied yet: a request, not a failure.
      virtual_->record_pending_read(path);
      return std::nullopt;
    }
    // Any other supply state, or bytes over the bound, leaves `content` empty, which the check
    // below turns into an incomplete mark.
    if (fetched.supply == VirtualSource::Supply::bytes && fetched.bytes.size() <= read_cap()) {
      content.emplace(fetched.bytes);
    }
  }
  // A Git LFS pointer stands in for the file's real bytes, so it counts as unreadable too.
  if (!content || is_lfs_pointer(*content)) {
    mark_incomplete();
    return std::nullopt;
  }
  return content;
}

void FileSet::note_unusable(std::string path, std::string message) const {
  mark_incomplete();
  // `late_issues_` is written from const methods, so the mutex keeps calls from several threads
  // from racing.
  const std::lock_guard<std::mutex> lock(late_issues_mutex_);
  late_issues_.push_back({std::move(path), std::move(message)});
}

std::vector<FileIssue> FileSet::unusable_files() const {
  const std::lock_guard<std::mutex> lock(late_issues_mutex_);
  // A copy is returned, taken under the lock.
  return late_issues_;
}

std::vector<std::string_view> FileSet::under(std::string_view dir) const {
  std::string prefix(dir);
  // The slash keeps `src` from matching `srcx/a`; an empty directory lists every file. Byte order
  // puts every path under the prefix in one range, so the loop stops at the first path outside it.
  if (!prefix.empty()) prefix += '/';
  std::vector<std::string_view> out;
  for (auto it = files_.lower_bound(prefix); it != files_.end(); ++it) {
    const std::string_view path = files_.path(it.index());
    if (!path.starts_with(prefix)) break;
    out.push_back(path);
  }
  return out;
}

std::vector<std::string> FileSet::dirs_with(std::string_view name, std::string_view below) const {
  return std::move(dirs_with_each({name}, below)[0]);
}

std::vector<std::vector<std::string>> FileSet::dirs_with_each(const std::vector<std::string_view>& names,
                                                              std::string_view below) const {
  std::vector<std::vector<std::string>> out(names.size());
  const std::string prefix = below.empty() ? std::string() : std::string(below) + "/";
  for (auto it = files_.lower_bound(prefix); it != files_.end(); ++it) {
    const std::string_view path = (*it).first;
    if (!path.starts_with(prefix)) break;
    const DirAndName split = split_dir_name(path);
    for (size_t i = 0; i < names.size(); ++i) {
      // Each name is tested separately, so a directory is recorded once for every equal entry in
      // `names`.
      if (split.name == names[i]) out[i].emplace_back(split.dir);
    }
  }
  // Paths in order do not list their directories in order: "a-b/x" comes
  // before "a/x".
  for (auto& dirs : out) std::sort(dirs.begin(), dirs.end());
  return out;
}

bool FileSet::is_pending(std::string_view path) const { return virtual_ && virtual_->is_pending(path); }

void FileSet::allow_script(std::string path) const {
  if (virtual_) virtual_->allow_script(std::move(path));
}

std::vector<std::string> FileSet::hinted_scripts(std::string_view dir) const {
  if (!virtual_) return {};
  return virtual_->hinted_scripts(files_, dir);
}

void FileSet::enable_script_discovery() const {
  if (virtual_) virtual_->enable_script_discovery();
}

bool FileSet::has_ignore_requests() const { return virtual_ && virtual_->has_ignore_requests(); }

std::vector<model::FileRequest> FileSet::requests() const {
  // Disk sets never request files.
  if (!virtual_) return {};
  return virtual_->requests(*this);
}

std::optional<uint64_t> FileSet::spent_request_budget() const {
  // No value marks a disk set, apart from a virtual set that spent nothing.
  if (!virtual_) return std::nullopt;
  return virtual_->spent_budget();
}

}  // namespace tessan::fileset
