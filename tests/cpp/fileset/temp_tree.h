// Test support: a temporary directory tree, and git's own verdicts on
// ignore rules for paths in it (`git check-ignore --no-index`).
#pragma once

#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tessan::testing {

class TempTree {
 public:
  TempTree() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tessan-walk-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    root_ = pattern;
  }
  ~TempTree() {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;

  const std::filesystem::path& root() const { return root_; }
  std::string path(const std::string& relative = "") const {
    return relative.empty() ? root_.string() : (root_ / relative).string();
  }

  /// Writes a file, creating its parent directories.
  void write(const std::string& relative, const std::string& content = "") const {
    const auto full = root_ / relative;
    std::filesystem::create_directories(full.parent_path());
    std::ofstream(full, std::ios::binary) << content;
  }
  void mkdir(const std::string& relative) const { std::filesystem::create_directories(root_ / relative); }
  void symlink(const std::string& target, const std::string& relative) const {
    std::filesystem::create_directories((root_ / relative).parent_path());
    std::filesystem::create_symlink(target, root_ / relative);
  }

 private:
  std::filesystem::path root_;
};

/// Runs a shell command; its standard output, or nothing when it failed.
inline std::optional<std::string> run_command(const std::string& command) {
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return std::nullopt;
  std::string out;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  const int status = ::pclose(pipe);
  if (status == -1 || !WIFEXITED(status)) return std::nullopt;
  // check-ignore exits 1 when nothing is ignored.
  if (WEXITSTATUS(status) != 0 && WEXITSTATUS(status) != 1) return std::nullopt;
  return out;
}

inline bool git_available() { return run_command("git --version >/dev/null 2>&1").has_value(); }

/// Makes `tree` a git repository (without touching files already there).
inline bool git_init(const TempTree& tree) {
  return run_command("git init -q '" + tree.path() + "' >/dev/null 2>&1").has_value();
}

/// git's verdict for every path: true when ignored (by the path's own rule
/// or a leading directory's), false when not ignored or re-included.
inline std::optional<std::map<std::string, bool>> git_ignored(const TempTree& tree,
                                                             const std::vector<std::string>& paths) {
  const std::string input = tree.path(".tessan-check-ignore-input");
  {
    std::ofstream out(input, std::ios::binary);
    for (const auto& p : paths) out << p << '\0';
  }
  const auto output = run_command("cd '" + tree.path() +
                                  "' && git -c core.excludesFile=/dev/null check-ignore --no-index -v -n -z --stdin "
                                  "< .tessan-check-ignore-input");
  std::filesystem::remove(input);
  if (!output) return std::nullopt;
  // Records of four NUL-terminated fields: source, line, pattern, path.
  std::vector<std::string> fields;
  size_t start = 0;
  for (size_t i = 0; i < output->size(); ++i) {
    if ((*output)[i] == '\0') {
      fields.push_back(output->substr(start, i - start));
      start = i + 1;
    }
  }
  if (fields.size() % 4 != 0) return std::nullopt;
  std::map<std::string, bool> out;
  for (size_t i = 0; i < fields.size(); i += 4) {
    out[fields[i + 3]] = !fields[i].empty() && !fields[i + 2].starts_with("!");
  }
  return out;
}

}  // namespace tessan::testing
