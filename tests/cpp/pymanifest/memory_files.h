// An in-memory file set for the manifest tests: listed paths with their
// contents (nothing = listed but unavailable, so reads yield no text).
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "fileset/file_set.h"
#include "fileset/virtual_source.h"

namespace tessan::testing {

using Contents = std::map<std::string, std::optional<std::string>, std::less<>>;

// Answers fetches from the map: a path that is absent or maps to no text is unavailable, and any
// other path yields its text. Every other hook does nothing: no pending reads, no scripts, no
// ignore requests and no file requests.
class MemorySource : public fileset::VirtualSource {
 public:
  explicit MemorySource(Contents contents) : contents_(std::move(contents)) {}
  // The same byte limit as reads from disk.
  uint64_t max_file_bytes() const override { return fileset::kMaxDiskReadBytes; }
  Fetched fetch(std::string_view path) const override {
    const auto it = contents_.find(path);
    if (it == contents_.end() || !it->second) return {Supply::unavailable, {}};
    return {Supply::bytes, *it->second};
  }
  void record_pending_read(std::string_view) const override {}
  bool is_pending(std::string_view) const override { return false; }
  void allow_script(std::string) const override {}
  std::vector<std::string> hinted_scripts(const fileset::FileMap&, std::string_view) const override { return {}; }
  void enable_script_discovery() const override {}
  bool has_ignore_requests() const override { return false; }
  std::vector<model::FileRequest> requests(const fileset::FileSet&) const override { return {}; }

 private:
  Contents contents_;
};

// Lists each path with the size of its text, or 0 when it has none, then builds a virtual set
// whose reads go to a MemorySource over the same contents.
inline std::unique_ptr<fileset::FileSet> memory_files(const Contents& contents) {
  fileset::FileMap files;
  for (const auto& [path, text] : contents) files.emplace(path, text ? text->size() : 0);
  return fileset::FileSet::virtual_set(std::move(files), {}, std::make_unique<MemorySource>(contents), false);
}

}  // namespace tessan::testing
