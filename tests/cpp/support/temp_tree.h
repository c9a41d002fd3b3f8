// Test support: a throw-away directory tree, removed again when the test
// ends. Files, empty directories and symbolic links are made on request.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace tessan::testing {

class TempTree {
 public:
  TempTree() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tessan-test-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    root_ = pattern;
  }
  /// A tree holding `files` (path → content, see `write`).
  explicit TempTree(const std::map<std::string, std::string>& files) : TempTree() {
    for (const auto& [path, text] : files) write(path, text);
  }
  ~TempTree() {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;

  const std::filesystem::path& root() const { return root_; }
  /// The absolute path of `relative` (of the root itself when empty).
  std::string path(const std::string& relative = "") const {
    return relative.empty() ? root_.string() : (root_ / relative).string();
  }

  /// Writes a file, creating its parent directories; a path ending in `/`
  /// makes an empty directory instead.
  void write(const std::string& relative, const std::string& content = "") const {
    const auto full = root_ / relative;
    if (relative.ends_with('/')) {
      std::filesystem::create_directories(full);
      return;
    }
    std::filesystem::create_directories(full.parent_path());
    std::ofstream(full, std::ios::binary) << content;
  }
  void mkdir(const std::string& relative) const { std::filesystem::create_directories(root_ / relative); }
  /// Makes `relative` a symbolic link to `target`.
  void symlink(const std::string& target, const std::string& relative) const {
    std::filesystem::create_directories((root_ / relative).parent_path());
    std::filesystem::create_symlink(target, root_ / relative);
  }

 private:
  std::filesystem::path root_;
};

}  // namespace tessan::testing
