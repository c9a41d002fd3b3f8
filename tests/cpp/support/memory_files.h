// Test support: an in-memory file set of listed paths with optional
// contents. A path listed without content behaves as a caller-supplied file
// that is still to be sent (pending); one declared unavailable reads as no
// text.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "fileset/file_set.h"
#include "fileset/virtual_source.h"

namespace tessan::testing {

/// The file map listing `sizes`, a path appearing once.
inline fileset::FileMap file_map_of(const std::map<std::string, uint64_t>& sizes) {
  fileset::FileMap files;
  for (const auto& [path, size] : sizes) files.append(path, size);
  return files;
}

/// A file set that lists `paths` (one byte each) and reads none of them.
inline std::unique_ptr<fileset::FileSet> listing_of(const std::vector<std::string>& paths) {
  std::map<std::string, uint64_t> sizes;
  for (const auto& p : paths) sizes.emplace(p, 1);
  return fileset::FileSet::disk("/nonexistent", file_map_of(sizes), {}, false, false);
}

class MemorySource : public fileset::VirtualSource {
 public:
  explicit MemorySource(std::map<std::string, std::optional<std::string>, std::less<>> contents)
      : contents_(std::move(contents)) {}
  uint64_t max_file_bytes() const override { return fileset::kMaxDiskReadBytes; }
  Fetched fetch(std::string_view path) const override {
    auto it = contents_.find(path);
    if (it == contents_.end()) return {};
    if (!it->second) return {Supply::unavailable, {}};
    return {Supply::bytes, *it->second};
  }
  void record_pending_read(std::string_view path) const override {
    std::lock_guard lock(mutex_);
    pending_.emplace(path);
  }
  bool is_pending(std::string_view path) const override {
    std::lock_guard lock(mutex_);
    return pending_.count(std::string(path)) > 0;
  }
  void allow_script(std::string) const override {}
  std::vector<std::string> hinted_scripts(const fileset::FileMap&, std::string_view) const override { return {}; }
  void enable_script_discovery() const override {}
  bool has_ignore_requests() const override { return false; }
  std::vector<model::FileRequest> requests(const fileset::FileSet&) const override { return {}; }

 private:
  std::map<std::string, std::optional<std::string>, std::less<>> contents_;
  mutable std::mutex mutex_;
  mutable std::set<std::string> pending_;
};

/// One listed file: its path and, when given, its content.
struct MemoryFile {
  std::string path;
  std::optional<std::string> content = std::nullopt;
  bool unavailable = false;  ///< declared unavailable by the caller
};

inline std::unique_ptr<fileset::FileSet> memory_files(const std::vector<MemoryFile>& entries) {
  std::map<std::string, uint64_t> files;
  std::map<std::string, std::optional<std::string>, std::less<>> contents;
  for (const MemoryFile& e : entries) {
    files[e.path] = e.content ? e.content->size() : 0;
    if (e.content) {
      contents[e.path] = e.content;
    } else if (e.unavailable) {
      contents[e.path] = std::nullopt;
    }
  }
  return fileset::FileSet::virtual_set(file_map_of(files), {}, std::make_unique<MemorySource>(std::move(contents)),
                                       false);
}

/// Listed paths only, none with content.
inline std::unique_ptr<fileset::FileSet> listed(const std::vector<std::string>& paths) {
  std::vector<MemoryFile> entries;
  for (const std::string& p : paths) entries.push_back({p});
  return memory_files(entries);
}

/// Path → content, where nothing marks a file declared unavailable.
using Contents = std::map<std::string, std::optional<std::string>, std::less<>>;

/// Every path of `contents` listed; none pending.
inline std::unique_ptr<fileset::FileSet> memory_contents(const Contents& contents) {
  std::vector<MemoryFile> entries;
  for (const auto& [path, text] : contents) entries.push_back({path, text, !text});
  return memory_files(entries);
}

}  // namespace tessan::testing
