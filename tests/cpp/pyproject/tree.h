// A small repository written to a temporary directory and seen through a
// disk file set, so that the tests read files exactly as a scan does.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "fileset/file_set.h"

namespace tessan::testing {

class Tree {
 public:
  explicit Tree(std::map<std::string, std::string> files) {
    std::string pattern = (std::filesystem::temp_directory_path() / "tessan-pyproject-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    root_ = pattern;
    fileset::FileMap sizes;
    for (const auto& [path, text] : files) {
      const auto full = root_ / path;
      std::filesystem::create_directories(full.parent_path());
      std::ofstream(full, std::ios::binary) << text;
      sizes.emplace(path, text.size());
    }
    set_ = fileset::FileSet::disk(root_.string(), std::move(sizes), {}, false, false);
  }
  ~Tree() {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  Tree(const Tree&) = delete;
  Tree& operator=(const Tree&) = delete;

  const fileset::FileSet& files() const { return *set_; }

 private:
  std::filesystem::path root_;
  std::unique_ptr<fileset::FileSet> set_;
};

}  // namespace tessan::testing
