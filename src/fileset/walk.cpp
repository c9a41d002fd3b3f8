// The disk walk: depth-first, entries of each directory in byte order of
// their names, over directory descriptors so that every entry is reached by
// `openat`/`fstatat` relative to its parent. Directory-entry types spare a
// system call for every pruned or ignored entry, and a regular file costs
// one `fstatat` for its size.
#include "fileset/walk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "fileset/disk_read.h"
#include "fileset/ignore_file_problem.h"
#include "fileset/ignore_stack.h"
#include "lib/text/utf8.h"

namespace tessan::fileset {

namespace {

constexpr std::string_view kRootUnavailable = "scan root does not exist or is not a directory";
constexpr std::string_view kGitignore = ".gitignore";

std::string error_text(int err) { return std::error_code(err, std::generic_category()).message(); }

// A relative path as walk errors show it ("." for the root). The driver
// files an issue whose message mentions the scan root under another code,
// so that phrase is broken up should a directory happen to be named so.
std::string describe(std::string_view relative) {
  std::string out = relative.empty() ? std::string(".") : text::lossy_utf8(relative);
  for (size_t at = out.find("scan root"); at != std::string::npos; at = out.find("scan root", at)) {
    out.replace(at + 4, 1, "\\x20");
  }
  return out;
}

unsigned char entry_type(mode_t mode) {
  if (S_ISDIR(mode)) return DT_DIR;
  if (S_ISREG(mode)) return DT_REG;
  if (S_ISLNK(mode)) return DT_LNK;
  return DT_UNKNOWN;  // devices, pipes, sockets: never listed
}

// An extra ignore-file name that can only name an entry of the directory
// itself; the binding refuses the others already.
bool is_plain_name(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

struct Entry {
  std::string name;
  unsigned char type;
};

// One directory on the current path of the walk.
struct Frame {
  DIR* dir = nullptr;
  std::vector<Entry> entries;  // sorted by name
  size_t next = 0;
  size_t path_length = 0;  // bytes of the directory's relative path
  size_t depth = 0;        // components of that path
  bool utf8 = true;        // that path is valid UTF-8
  bool has_ignore_level = false;
  bool gitignore_is_lfs = false;
  dev_t dev = 0;
  ino_t ino = 0;

  int fd() const { return ::dirfd(dir); }
  const Entry* find(std::string_view name) const {
    auto it = std::lower_bound(entries.begin(), entries.end(), name,
                               [](const Entry& e, std::string_view n) { return e.name < n; });
    return it != entries.end() && it->name == name ? &*it : nullptr;
  }
};

class Walker {
 public:
  Walker(const std::string& root, std::optional<uint64_t> max_files, bool follow_symlinks,
         const std::vector<std::string>& extra_ignore_files, std::optional<uint64_t> max_depth)
      : root_(root), root_text_(text::lossy_utf8(root)), max_files_(max_files), max_depth_(max_depth),
        follow_(follow_symlinks) {
    for (const auto& name : extra_ignore_files) {
      if (is_plain_name(name)) extra_names_.push_back(name);
    }
  }

  ~Walker() {
    for (Frame& frame : stack_) ::closedir(frame.dir);
  }

  std::unique_ptr<FileSet> run() {
    struct stat st;
    if (::stat(root_.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
      issues_.push_back(FileIssue{root_text_, std::string(kRootUnavailable)});
      return FileSet::disk(root_, {}, std::move(issues_), false, false, follow_);
    }
    if (follow_) resolved_root_ = resolve(root_);
    enter(openat_retrying(AT_FDCWD, root_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC), Frame{});
    while (!stack_.empty() && !truncated_) {
      Frame& frame = stack_.back();
      if (frame.next == frame.entries.size()) {
        leave();
        continue;
      }
      visit(stack_.size() - 1, frame.next++);
    }
    return FileSet::disk(root_, std::move(files_), std::move(issues_), truncated_, incomplete_, follow_);
  }

 private:
  void walk_error(std::string message) { issues_.push_back(FileIssue{root_text_, std::move(message)}); }

  // Takes the open descriptor of the directory at `path_` and pushes its
  // frame with the sorted entries and the ignore files it holds.
  void enter(int fd, Frame frame) {
    const std::string shown = describe(path_);
    if (fd < 0) {
      walk_error("cannot read directory " + shown + ": " + error_text(errno));
      return;
    }
    struct stat st;
    if (follow_) {
      if (::fstat(fd, &st) == 0) {
        frame.dev = st.st_dev;
        frame.ino = st.st_ino;
        for (const Frame& ancestor : stack_) {
          if (ancestor.dev == st.st_dev && ancestor.ino == st.st_ino) {
            walk_error("filesystem loop: " + shown + " leads back to " +
                       describe(std::string_view(path_).substr(0, ancestor.path_length)));
            ::close(fd);
            return;
          }
        }
      }
    }
    frame.dir = ::fdopendir(fd);
    if (!frame.dir) {
      walk_error("cannot read directory " + shown + ": " + error_text(errno));
      ::close(fd);
      return;
    }
    while (true) {
      errno = 0;
      const dirent* entry = ::readdir(frame.dir);
      if (!entry) {
        if (errno != 0) walk_error("cannot read directory " + shown + ": " + error_text(errno));
        break;
      }
      const std::string_view name = entry->d_name;
      if (name == "." || name == "..") continue;
      frame.entries.push_back(Entry{std::string(name), entry->d_type});
    }
    std::sort(frame.entries.begin(), frame.entries.end(),
              [](const Entry& a, const Entry& b) { return a.name < b.name; });
    load_ignore_files(frame);
    stack_.push_back(std::move(frame));
  }

  void leave() {
    if (stack_.back().has_ignore_level) ignores_.pop();
    ::closedir(stack_.back().dir);
    stack_.pop_back();
  }

  // Reads an ignore file that the directory lists; a listed file that
  // cannot be read leaves the set incomplete, since its rules are missing.
  std::optional<std::string> read_ignore_file(const Frame& frame, const Entry& entry) {
    if (entry.type == DT_DIR || (entry.type == DT_LNK && !follow_)) return std::nullopt;
    auto bytes = read_below(frame.fd(), entry.name, follow_);
    if (!bytes) {
      incomplete_ = true;
      if (auto problem = disk_ignore_file_problem(frame.fd(), entry.name)) {
        issues_.push_back(FileIssue{text::lossy_utf8(path_.empty() ? entry.name : path_ + "/" + entry.name),
                                    std::move(*problem)});
      }
    }
    return bytes;
  }

  void load_ignore_files(Frame& frame) {
    IgnoreLevel level;
    level.prefix_length = frame.path_length == 0 ? 0 : frame.path_length + 1;
    const std::string dir(path_);
    std::string extra_text;
    bool has_extra = false;
    for (const std::string& name : extra_names_) {
      const Entry* entry = frame.find(name);
      if (!entry) continue;
      if (auto bytes = read_ignore_file(frame, *entry)) {
        has_extra = true;
        extra_text += *bytes;
        extra_text += '\n';
      }
    }
    if (has_extra) level.extra = gitignore::RuleSet::from_text(dir, extra_text);
    if (const Entry* entry = frame.find(kGitignore)) {
      if (auto bytes = read_ignore_file(frame, *entry)) {
        if (is_lfs_pointer(*bytes)) {
          frame.gitignore_is_lfs = true;
        } else {
          level.gitignore = gitignore::RuleSet::from_text(dir, *bytes);
        }
      }
    }
    if (frame.find(".git")) {
      if (auto bytes = read_below(frame.fd(), ".git/info/exclude", follow_)) {
        level.exclude = gitignore::RuleSet::from_text(dir, *bytes);
      }
    }
    if (!level.empty()) {
      ignores_.push(std::move(level));
      frame.has_ignore_level = true;
    }
  }

  // `env`, `build` and `dist` count as pruned only with a virtualenv or
  // package-build marker inside (any kind of entry, links followed).
  static bool is_pruned(int dir_fd, const std::string& name) {
    if (!text::is_valid_utf8(name)) return false;
    if (is_always_pruned_dir_name(name)) return true;
    if (!is_conditionally_pruned_dir_name(name)) return false;
    struct stat st;
    for (std::string_view marker : kPruneMarkers) {
      const std::string path = name + "/" + std::string(marker);
      if (::fstatat(dir_fd, path.c_str(), &st, 0) == 0) return true;
    }
    return false;
  }

  void visit(size_t frame_index, size_t entry_index) {
    const Frame& frame = stack_[frame_index];
    const Entry& entry = frame.entries[entry_index];
    path_.resize(frame.path_length);
    if (frame.path_length != 0) path_ += '/';
    path_ += entry.name;
    const int fd = frame.fd();

    struct stat st;
    bool have_stat = false;
    unsigned char type = entry.type;
    if (type == DT_UNKNOWN) {
      if (::fstatat(fd, entry.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        walk_error("cannot read metadata of " + describe(path_) + ": " + error_text(errno));
        return;
      }
      have_stat = true;
      type = entry_type(st.st_mode);
    }
    if (type == DT_LNK) {
      if (!follow_) return;
      // A link may lead out of the tree; anything else stays inside when
      // its directory does.
      if (resolved_root_) {
        const auto target = resolve(root_ + "/" + path_);
        if (target && !lies_under_root(*target)) return;
      }
      if (::fstatat(fd, entry.name.c_str(), &st, 0) != 0) {
        walk_error("cannot follow symbolic link " + describe(path_) + ": " + error_text(errno));
        return;
      }
      have_stat = true;
      type = entry_type(st.st_mode);
    }

    if (type == DT_DIR) {
      // Cheapest test first: the marker test of `is_pruned` costs system
      // calls, the ignore rules none; either way the directory is skipped.
      if (max_depth_ && frame.depth + 1 > *max_depth_) return;
      if (ignores_.is_ignored(path_, true)) return;
      if (is_pruned(fd, entry.name)) return;
      Frame child;
      child.path_length = path_.size();
      child.depth = frame.depth + 1;
      child.utf8 = frame.utf8 && text::is_valid_utf8(entry.name);
      const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (follow_ ? 0 : O_NOFOLLOW);
      enter(openat_retrying(fd, entry.name.c_str(), flags), std::move(child));
      return;
    }
    if (type != DT_REG) return;
    if (ignores_.is_ignored(path_, false)) return;
    if (max_files_ && files_.size() >= *max_files_) {
      truncated_ = true;
      return;
    }
    if (!frame.utf8 || !text::is_valid_utf8(entry.name)) {
      issues_.push_back(FileIssue{text::lossy_utf8(path_), "path is not valid UTF-8"});
      return;
    }
    if (max_depth_ && frame.depth > *max_depth_) return;
    if (!have_stat && ::fstatat(fd, entry.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      issues_.push_back(FileIssue{path_, "metadata unavailable: " + error_text(errno)});
      return;
    }
    if (!S_ISREG(st.st_mode)) return;  // replaced since the directory was read
    if (entry.name == kGitignore && frame.gitignore_is_lfs) {
      issues_.push_back(FileIssue{path_, "Git LFS pointer does not contain the file content"});
      incomplete_ = true;
    }
    // Walk order is byte order except around names that sort before `/`
    // ("a-b" and "a"), so the end is nearly always the right hint.
    files_.emplace_hint(files_.end(), path_, static_cast<uint64_t>(st.st_size));
  }

  bool lies_under_root(std::string_view target) const {
    const std::string& root = *resolved_root_;
    if (!target.starts_with(root)) return false;
    return target.size() == root.size() || root == "/" || target[root.size()] == '/';
  }

  const std::string& root_;
  const std::string root_text_;
  const std::optional<uint64_t> max_files_;
  const std::optional<uint64_t> max_depth_;
  const bool follow_;
  std::vector<std::string> extra_names_;
  std::optional<std::string> resolved_root_;

  std::vector<Frame> stack_;
  IgnoreStack ignores_;
  std::string path_;  // relative path of the entry being visited
  FileMap files_;
  std::vector<FileIssue> issues_;
  bool truncated_ = false;
  bool incomplete_ = false;
};

}  // namespace

std::unique_ptr<FileSet> walk_fs(const std::string& root, std::optional<uint64_t> max_files, bool follow_symlinks,
                                 const std::vector<std::string>& extra_ignore_files,
                                 std::optional<uint64_t> max_depth) {
  return Walker(root, max_files, follow_symlinks, extra_ignore_files, max_depth).run();
}

}  // namespace tessan::fileset
