// Test support: git's own verdicts on ignore rules for paths in a temporary
// tree (`git check-ignore --no-index`).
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

#include "support/temp_tree.h"

namespace tessan::testing {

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
