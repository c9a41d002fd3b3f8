// Small caller-supplied repositories for the FastAPI tests, built through the
// real inventory builder so that reads, requests, allowed scripts and hint
// patterns behave exactly as under `analyze`.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "fileset/virtual_files.h"

namespace tessan::testing {

/// Path → content; nothing means listed but not supplied (yet).
using Files = std::map<std::string, std::optional<std::string>>;

inline std::unique_ptr<fileset::FileSet> inventory(const Files& files, std::vector<std::string> patterns = {}) {
  std::vector<fileset::InventoryEntry> entries;
  fileset::ContentMap contents;
  for (const auto& [path, text] : files) {
    entries.push_back({path, text ? text->size() : 0, false});
    if (text) contents.emplace(path, *text);
  }
  auto built = fileset::virtual_files(std::move(entries), std::move(contents), std::move(patterns), std::nullopt,
                                      fileset::kMaxDiskReadBytes, std::nullopt);
  if (auto* error = std::get_if<std::string>(&built)) ADD_FAILURE() << *error;
  return std::move(std::get<std::unique_ptr<fileset::FileSet>>(built));
}

/// The same files written to a temporary directory and seen through a disk
/// file set (a file without content is written empty).
class DiskTree {
 public:
  explicit DiskTree(const Files& files) {
    std::string pattern = (std::filesystem::temp_directory_path() / "tessan-fastapi-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    root_ = pattern;
    fileset::FileMap sizes;
    for (const auto& [path, text] : files) {
      const auto full = root_ / path;
      std::filesystem::create_directories(full.parent_path());
      std::ofstream(full, std::ios::binary) << text.value_or("");
      sizes.emplace(path, text ? text->size() : 0);
    }
    set_ = fileset::FileSet::disk(root_.string(), std::move(sizes), {}, false, false);
  }
  ~DiskTree() {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  DiskTree(const DiskTree&) = delete;
  DiskTree& operator=(const DiskTree&) = delete;

  const fileset::FileSet& files() const { return *set_; }

 private:
  std::filesystem::path root_;
  std::unique_ptr<fileset::FileSet> set_;
};

}  // namespace tessan::testing
