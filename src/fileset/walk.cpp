// The disk walk: depth-first, entries of each directory in byte order of
// their names, over directory descriptors so that every entry is reached by
// `openat`/`fstatat` relative to its parent. Directory-entry types spare a
// system call for every pruned or ignored entry, and a regular file costs
// one `fstatat` for its size.
#include "fileset/walk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <iterator>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "fileset/disk_read.h"
#include "fileset/ignore_file_problem.h"
#include "fileset/ignore_stack.h"
#include "lib/text/utf8.h"

namespace tessan::fileset {

namespace {

// What is wrong with a scan root; each says "scan root", which files it
// under its own code.
constexpr std::string_view kRootMissing = "scan root does not exist";
constexpr std::string_view kRootNotDirectory = "scan root is not a directory";
constexpr std::string_view kRootUnreadable = "scan root cannot be read: ";
constexpr std::string_view kGitignore = ".gitignore";

// One record of getdents64(2), as the kernel lays it out (linux/dirent.h);
// the name follows `d_type`, NUL-terminated, within `d_reclen`.
struct KernelDirent {
  uint64_t d_ino;
  int64_t d_off;
  unsigned short d_reclen;
  unsigned char d_type;
  char d_name[1];
};

// The system call itself: C libraries wrap it only from glibc 2.30 and
// musl 1.2.4 on, and the wheels run on older ones.
ssize_t read_entries(int fd, char* buffer, size_t size) {
  return static_cast<ssize_t>(::syscall(SYS_getdents64, fd, buffer, size));
}
// Directories this deep are walked as subtrees of their own by the threads:
// below the root's children, so that one large top-level directory still
// splits into many pieces.
constexpr size_t kSubtreeDepth = 2;
constexpr size_t kDirentBufferBytes = 64 * 1024;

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

// One entry of a directory; its name lives in the frame's `names`, each
// followed by a NUL so that it can be passed to the system as it is.
struct Entry {
  uint32_t offset;
  uint32_t length;
  unsigned char type;
};

// One directory on the current path of the walk.
struct Frame {
  int dir_fd = -1;
  std::string names;           // the entries' names, one allocation per directory
  std::vector<Entry> entries;  // sorted by name
  size_t next = 0;
  size_t path_length = 0;  // bytes of the directory's relative path
  size_t depth = 0;        // components of that path
  bool utf8 = true;        // that path is valid UTF-8
  bool has_ignore_level = false;
  bool gitignore_is_lfs = false;
  dev_t dev = 0;
  ino_t ino = 0;

  int fd() const { return dir_fd; }
  std::string_view name(const Entry& e) const { return std::string_view(names).substr(e.offset, e.length); }
  const char* c_name(const Entry& e) const { return names.c_str() + e.offset; }
  const Entry* find(std::string_view wanted) const {
    auto it = std::lower_bound(entries.begin(), entries.end(), wanted,
                               [&](const Entry& e, std::string_view n) { return name(e) < n; });
    return it != entries.end() && name(*it) == wanted ? &*it : nullptr;
  }
};

// A subtree the serial walk would have entered at this point, left for a
// worker: the directory's path, what the walk knew about it there, and how
// many of the walk's issues came before it.
struct Subtree {
  std::string path;
  size_t depth = 0;
  bool utf8 = true;
  IgnoreStack ignores;
  size_t issues_before = 0;
  size_t files_before = 0;
};

class Walker {
 public:
  Walker(const std::string& root, std::optional<uint64_t> max_files, bool follow_symlinks,
         const std::vector<std::string>& extra_ignore_files, std::optional<uint64_t> max_depth,
         const std::vector<std::string>& read_ahead)
      : root_(root), root_text_(text::lossy_utf8(root)), max_files_(max_files), max_depth_(max_depth),
        follow_(follow_symlinks), read_ahead_names_(read_ahead) {
    for (const auto& name : extra_ignore_files) {
      if (is_plain_name(name)) extra_names_.push_back(name);
    }
  }

  ~Walker() {
    for (Frame& frame : stack_) ::close(frame.dir_fd);
    if (reader_fd_ >= 0) ::close(reader_fd_);
  }

  std::unique_ptr<FileSet> root_failure(std::string message) {
    issues_.push_back(FileIssue{root_text_, std::move(message)});
    return FileSet::disk(root_, {}, std::move(issues_), false, false, follow_);
  }

  std::unique_ptr<FileSet> run(unsigned threads) {
    struct stat st;
    const bool exists = ::stat(root_.c_str(), &st) == 0;
    const int stat_error = errno;
    if (!exists || !S_ISDIR(st.st_mode)) {
      std::string message(exists ? kRootNotDirectory
                          : stat_error == ENOENT || stat_error == ENOTDIR ? kRootMissing
                                                                           : kRootUnreadable);
      if (!exists && message == kRootUnreadable) message += std::generic_category().message(stat_error);
      return root_failure(std::move(message));
    }
    const int root_fd = openat_retrying(AT_FDCWD, root_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (root_fd < 0) return root_failure(std::string(kRootUnreadable) + std::generic_category().message(errno));
    root_id_ = root_id(root_fd).value_or(RootId{});
    // The file set reads through a descriptor of the root it keeps (the
    // walk closes its own when it leaves the root).
    reader_fd_ = ::fcntl(root_fd, F_DUPFD_CLOEXEC, 0);
    // Subtrees go to other threads unless links are followed: loop
    // detection needs the identity of every ancestor. The file budget stops
    // the serial walk at one point of its order, which threads cannot
    // find; but while the whole tree fits in the budget it never stops the
    // walk, so the threads count the files together and give up, leaving
    // the walk to one thread, once there are more.
    std::vector<Subtree> subtrees;
    std::atomic<uint64_t> counted{0};
    std::atomic<bool> abandoned{false};
    if (threads > 1 && !follow_ && reader_fd_ >= 0) {
      base_fd_ = reader_fd_;
      subtrees_ = &subtrees;
      if (max_files_) {
        counted_ = &counted;
        abandoned_ = &abandoned;
      }
    }
    enter(root_fd, Frame{});
    drain();
    if (!subtrees.empty() && !stopped()) walk_subtrees(subtrees, threads);
    if (abandoned.load()) {
      return Walker(root_, max_files_, follow_, extra_names_, max_depth_, read_ahead_names_).run(1);
    }
    files_.sort();
    auto set = FileSet::disk(root_, std::move(files_), std::move(issues_), truncated_, incomplete_, follow_,
                             std::exchange(reader_fd_, -1));
    set->keep_read_ahead(std::move(read_ahead_));
    return set;
  }

 private:
  Walker(const Walker& parent)
      : root_(parent.root_), root_text_(parent.root_text_), max_files_(parent.max_files_),
        max_depth_(parent.max_depth_), follow_(parent.follow_), read_ahead_names_(parent.read_ahead_names_),
        extra_names_(parent.extra_names_), root_id_(parent.root_id_), counted_(parent.counted_),
        abandoned_(parent.abandoned_) {}

  bool stopped() const { return truncated_ || (abandoned_ && abandoned_->load(std::memory_order_relaxed)); }

  void drain() {
    while (!stack_.empty() && !stopped()) {
      Frame& frame = stack_.back();
      if (frame.next == frame.entries.size()) {
        leave();
        continue;
      }
      visit(stack_.size() - 1, frame.next++);
    }
  }

  // Walks one subtree as the serial walk would, from `base_fd` (the root).
  void walk_subtree(int base_fd, const Subtree& subtree) {
    ignores_ = subtree.ignores;
    path_ = subtree.path;
    int fd = base_fd;
    std::string_view rest = subtree.path;
    std::string component;
    while (fd >= 0) {
      const size_t slash = rest.find('/');
      component.assign(rest.substr(0, slash));
      const int next = openat_retrying(fd, component.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
      const int error = errno;
      if (fd != base_fd) ::close(fd);
      fd = next;
      errno = error;
      if (slash == std::string_view::npos) break;
      rest.remove_prefix(slash + 1);
    }
    Frame frame;
    frame.path_length = subtree.path.size();
    frame.depth = subtree.depth;
    frame.utf8 = subtree.utf8;
    enter(fd, std::move(frame));
    drain();
  }

  // Runs the subtrees on `threads` threads (this one among them), each
  // taking the next subtree not yet taken, then splices their files and
  // issues in at the places the serial walk would have produced them.
  void walk_subtrees(const std::vector<Subtree>& subtrees, unsigned threads) {
    std::vector<std::unique_ptr<Walker>> results(subtrees.size());
    std::atomic<size_t> next{0};
    std::mutex failure_mutex;
    std::exception_ptr failure;
    auto work = [&] {
      try {
        // One directory buffer per thread, lent to each of its walkers in
        // turn: a fresh one per subtree would cost its pages anew.
        std::vector<char> buffer;
        for (size_t i = next++; i < subtrees.size() && !stopped(); i = next++) {
          auto walker = std::unique_ptr<Walker>(new Walker(*this));
          walker->dirent_buffer_.swap(buffer);
          walker->walk_subtree(base_fd_, subtrees[i]);
          walker->dirent_buffer_.swap(buffer);
          results[i] = std::move(walker);
        }
      } catch (...) {
        next = subtrees.size();
        std::lock_guard<std::mutex> lock(failure_mutex);
        if (!failure) failure = std::current_exception();
      }
    };
    {
      std::vector<std::jthread> pool;
      const size_t helpers = std::min<size_t>(threads, subtrees.size()) - 1;
      for (size_t i = 0; i < helpers; ++i) {
        try {
          pool.emplace_back(work);
        } catch (const std::system_error&) {
          break;  // no more threads to be had: the ones running share the rest
        }
      }
      work();
    }  // joins every helper
    if (failure) std::rethrow_exception(failure);
    if (stopped()) return;  // the budget binds: the results are discarded
    // Each subtree's files and issues go in where the serial walk would
    // have listed them: after what it had listed when it reached the
    // subtree.
    std::vector<FileIssue> issues;
    FileMap files;
    size_t total = files_.size();
    for (const auto& result : results) total += result->files_.size();
    files.reserve(total, 0);
    size_t issues_taken = 0;
    size_t files_taken = 0;
    const auto take_own_files_up_to = [&](size_t end) {
      for (; files_taken < end; ++files_taken) {
        const auto [path, size] = files_.entry(files_taken);
        files.append(path, size);
      }
    };
    for (size_t i = 0; i < subtrees.size(); ++i) {
      const size_t before = subtrees[i].issues_before;
      std::move(issues_.begin() + issues_taken, issues_.begin() + before, std::back_inserter(issues));
      issues_taken = before;
      take_own_files_up_to(subtrees[i].files_before);
      Walker& result = *results[i];
      std::move(result.issues_.begin(), result.issues_.end(), std::back_inserter(issues));
      files.append(result.files_);
      read_ahead_.merge(result.read_ahead_);
      incomplete_ = incomplete_ || result.incomplete_;
    }
    std::move(issues_.begin() + issues_taken, issues_.end(), std::back_inserter(issues));
    take_own_files_up_to(files_.size());
    issues_ = std::move(issues);
    files_ = std::move(files);
  }

  void walk_error(std::string message) { issues_.push_back(FileIssue{root_text_, std::move(message)}); }

  // Takes the open descriptor of the directory at `path_` and pushes its
  // frame with the sorted entries and the ignore files it holds.
  void enter(int fd, Frame frame) {
    // Built only for a message: nearly every directory needs none.
    auto shown = [&] { return describe(path_); };
    if (fd < 0) {
      walk_error("cannot read directory " + shown() + ": " + error_text(errno));
      return;
    }
    struct stat st;
    if (follow_) {
      if (::fstat(fd, &st) == 0) {
        frame.dev = st.st_dev;
        frame.ino = st.st_ino;
        for (const Frame& ancestor : stack_) {
          if (ancestor.dev == st.st_dev && ancestor.ino == st.st_ino) {
            walk_error("filesystem loop: " + shown() + " leads back to " +
                       describe(std::string_view(path_).substr(0, ancestor.path_length)));
            ::close(fd);
            return;
          }
        }
      }
    }
    frame.dir_fd = fd;
    // The lists of a directory left earlier serve again: a walk holds as
    // many as it is deep, not one pair of allocations per directory.
    if (!spare_lists_.empty()) {
      frame.names.swap(spare_lists_.back().first);
      frame.entries.swap(spare_lists_.back().second);
      spare_lists_.pop_back();
    }
    // getdents64(2) straight into one buffer per walker: a DIR stream would
    // cost an allocation and two fcntl calls per directory.
    if (dirent_buffer_.empty()) dirent_buffer_.resize(kDirentBufferBytes);
    while (true) {
      const ssize_t n = read_entries(fd, dirent_buffer_.data(), dirent_buffer_.size());
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) walk_error("cannot read directory " + shown() + ": " + error_text(errno));
      if (n <= 0) break;
      for (ssize_t at = 0; at < n;) {
        const char* record = dirent_buffer_.data() + at;
        const auto* entry = reinterpret_cast<const KernelDirent*>(record);
        at += entry->d_reclen;
        const std::string_view name(record + offsetof(KernelDirent, d_name));
        if (name == "." || name == "..") continue;
        frame.entries.push_back(Entry{static_cast<uint32_t>(frame.names.size()),
                                      static_cast<uint32_t>(name.size()), entry->d_type});
        frame.names.append(name);
        frame.names.push_back('\0');
      }
    }
    std::sort(frame.entries.begin(), frame.entries.end(),
              [&](const Entry& a, const Entry& b) { return frame.name(a) < frame.name(b); });
    load_ignore_files(frame);
    stack_.push_back(std::move(frame));
  }

  void leave() {
    Frame& frame = stack_.back();
    if (frame.has_ignore_level) ignores_.pop();
    ::close(frame.dir_fd);
    frame.names.clear();
    frame.entries.clear();
    spare_lists_.emplace_back(std::move(frame.names), std::move(frame.entries));
    stack_.pop_back();
  }

  // Reads an ignore file that the directory lists; a listed file that
  // cannot be read leaves the set incomplete, since its rules are missing.
  std::optional<std::string> read_ignore_file(const Frame& frame, const Entry& entry) {
    if (entry.type == DT_DIR || (entry.type == DT_LNK && !follow_)) return std::nullopt;
    // A link that leaves the root is absent, for ignore files as for any
    // other read: another file of the host must not hide parts of the tree.
    if (entry.type == DT_LNK && !lies_under(frame.fd(), frame.name(entry), root_id_)) return std::nullopt;
    auto bytes = read_below(frame.fd(), frame.name(entry), follow_, root_id_);
    if (!bytes) {
      incomplete_ = true;
      const std::string name(frame.name(entry));
      if (auto problem = disk_ignore_file_problem(frame.fd(), name)) {
        issues_.push_back(FileIssue{text::lossy_utf8(path_.empty() ? name : path_ + "/" + name), std::move(*problem)});
      }
    }
    return bytes;
  }

  void load_ignore_files(Frame& frame) {
    IgnoreLevel level;
    level.prefix_length = frame.path_length == 0 ? 0 : frame.path_length + 1;
    const std::string_view dir(path_);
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
    if (has_extra) level.extra = gitignore::RuleSet::from_text(std::string(dir), extra_text);
    if (const Entry* entry = frame.find(kGitignore)) {
      if (auto bytes = read_ignore_file(frame, *entry)) {
        if (is_lfs_pointer(*bytes)) {
          frame.gitignore_is_lfs = true;
        } else {
          level.gitignore = gitignore::RuleSet::from_text(std::string(dir), *bytes);
        }
      }
    }
    if (frame.find(".git")) {
      if (auto bytes = read_below(frame.fd(), ".git/info/exclude", follow_, root_id_)) {
        level.exclude = gitignore::RuleSet::from_text(std::string(dir), *bytes);
      }
    }
    if (!level.empty()) {
      ignores_.push(std::move(level));
      frame.has_ignore_level = true;
    }
  }

  // `env`, `build` and `dist` count as pruned only with a virtualenv or
  // package-build marker inside (any kind of entry, links followed).
  static bool is_pruned(int dir_fd, std::string_view name) {
    if (!text::is_valid_utf8(name)) return false;
    if (is_always_pruned_dir_name(name)) return true;
    if (!is_conditionally_pruned_dir_name(name)) return false;
    struct stat st;
    for (std::string_view marker : kPruneMarkers) {
      const std::string path = std::string(name) + "/" + std::string(marker);
      if (::fstatat(dir_fd, path.c_str(), &st, 0) == 0) return true;
    }
    return false;
  }

  void visit(size_t frame_index, size_t entry_index) {
    const Frame& frame = stack_[frame_index];
    const Entry& entry = frame.entries[entry_index];
    const std::string_view name = frame.name(entry);
    const char* c_name = frame.c_name(entry);
    path_.resize(frame.path_length);
    if (frame.path_length != 0) path_ += '/';
    path_ += name;
    const int fd = frame.fd();

    struct stat st;
    bool have_stat = false;
    unsigned char type = entry.type;
    if (type == DT_UNKNOWN) {
      if (::fstatat(fd, c_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
        walk_error("cannot read metadata of " + describe(path_) + ": " + error_text(errno));
        return;
      }
      have_stat = true;
      type = entry_type(st.st_mode);
    }
    if (type == DT_LNK) {
      if (!follow_) return;
      if (::fstatat(fd, c_name, &st, 0) != 0) {
        walk_error("cannot follow symbolic link " + describe(path_) + ": " + error_text(errno));
        return;
      }
      // A link may lead out of the tree; anything else stays inside when
      // its directory does.
      if (!lies_under(fd, name, root_id_)) return;
      have_stat = true;
      type = entry_type(st.st_mode);
    }

    if (type == DT_DIR) {
      // Cheapest test first: the marker test of `is_pruned` costs system
      // calls, the ignore rules none; either way the directory is skipped.
      if (max_depth_ && frame.depth + 1 > *max_depth_) return;
      if (ignores_.is_ignored(path_, true)) return;
      if (is_pruned(fd, name)) return;
      Frame child;
      child.path_length = path_.size();
      child.depth = frame.depth + 1;
      child.utf8 = frame.utf8 && text::is_valid_utf8(name);
      if (subtrees_ && child.depth == kSubtreeDepth) {
        subtrees_->push_back(Subtree{path_, child.depth, child.utf8, ignores_, issues_.size(), files_.size()});
        return;
      }
      const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (follow_ ? 0 : O_NOFOLLOW);
      enter(openat_retrying(fd, c_name, flags), std::move(child));
      return;
    }
    if (type != DT_REG) return;
    if (ignores_.is_ignored(path_, false)) return;
    if (counted_) {
      if (counted_->fetch_add(1, std::memory_order_relaxed) >= *max_files_) abandoned_->store(true);
    } else if (max_files_ && files_.size() >= *max_files_) {
      truncated_ = true;
      return;
    }
    if (!frame.utf8 || !text::is_valid_utf8(name)) {
      issues_.push_back(FileIssue{text::lossy_utf8(path_), "path is not valid UTF-8"});
      return;
    }
    if (max_depth_ && frame.depth > *max_depth_) return;
    if (!have_stat && ::fstatat(fd, c_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
      issues_.push_back(FileIssue{path_, "metadata unavailable: " + error_text(errno)});
      return;
    }
    if (!S_ISREG(st.st_mode)) return;  // replaced since the directory was read
    if (name == kGitignore && frame.gitignore_is_lfs) {
      issues_.push_back(FileIssue{path_, "Git LFS pointer does not contain the file content"});
      incomplete_ = true;
    }
    // Walk order is byte order except around names that sort before `/`
    // ("a-b" and "a"): the set is sorted once the walk is over.
    files_.append(path_, static_cast<uint64_t>(st.st_size));
    if (static_cast<uint64_t>(st.st_size) <= kMaxDiskReadBytes &&
        std::find(read_ahead_names_.begin(), read_ahead_names_.end(), name) != read_ahead_names_.end()) {
      // A file that does not read now is left to be read, and to fail, as
      // any other.
      if (auto bytes = read_below(fd, name, follow_, root_id_, static_cast<uint64_t>(st.st_size))) {
        read_ahead_.emplace(path_, std::move(*bytes));
      }
    }
  }

  const std::string& root_;
  const std::string root_text_;
  const std::optional<uint64_t> max_files_;
  const std::optional<uint64_t> max_depth_;
  const bool follow_;
  const std::vector<std::string>& read_ahead_names_;
  std::vector<std::string> extra_names_;
  RootId root_id_;
  // Where the subtrees at `kSubtreeDepth` go when other threads walk them,
  // and a descriptor of the root they are opened from.
  std::vector<Subtree>* subtrees_ = nullptr;
  int base_fd_ = -1;  // the main walker's `reader_fd_`
  int reader_fd_ = -1;  // a descriptor of the root, for the file set
  // With a file budget and threads: the files listed by all of them, and
  // whether they gave up because there are more than the budget.
  std::atomic<uint64_t>* counted_ = nullptr;
  std::atomic<bool>* abandoned_ = nullptr;

  std::vector<Frame> stack_;
  std::vector<std::pair<std::string, std::vector<Entry>>> spare_lists_;
  std::vector<char> dirent_buffer_;
  IgnoreStack ignores_;
  std::string path_;  // relative path of the entry being visited
  FileMap files_;
  FileSet::ReadAhead read_ahead_;
  std::vector<FileIssue> issues_;
  bool truncated_ = false;
  bool incomplete_ = false;
};

}  // namespace

unsigned available_cores() {
  cpu_set_t set;
  if (::sched_getaffinity(0, sizeof set, &set) == 0) return static_cast<unsigned>(std::max(1, CPU_COUNT(&set)));
  return std::max(1u, std::thread::hardware_concurrency());
}

std::unique_ptr<FileSet> walk_fs(const std::string& root, std::optional<uint64_t> max_files, bool follow_symlinks,
                                 const std::vector<std::string>& extra_ignore_files, std::optional<uint64_t> max_depth,
                                 unsigned threads) {
  static const std::vector<std::string> kNone;
  return Walker(root, max_files, follow_symlinks, extra_ignore_files, max_depth, kNone).run(threads);
}

std::unique_ptr<FileSet> walk_fs(const std::string& root, std::optional<uint64_t> max_files, bool follow_symlinks,
                                 const std::vector<std::string>& extra_ignore_files, std::optional<uint64_t> max_depth,
                                 const std::vector<std::string>& read_ahead) {
  return Walker(root, max_files, follow_symlinks, extra_ignore_files, max_depth, read_ahead).run(available_cores());
}

std::unique_ptr<FileSet> walk_fs(const std::string& root, std::optional<uint64_t> max_files, bool follow_symlinks,
                                 const std::vector<std::string>& extra_ignore_files,
                                 std::optional<uint64_t> max_depth) {
  return walk_fs(root, max_files, follow_symlinks, extra_ignore_files, max_depth, available_cores());
}

}  // namespace tessan::fileset
