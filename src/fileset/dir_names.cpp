/*
 * Two name-only tests for directories: one matches a fixed list of version-control, cache,
 * virtual-environment and package directories plus any name ending in `.egg-info`; the other
 * matches only `env`, `build` and `dist`.
 */
#include <array>
#include <string_view>

#include "fileset/file_set.h"

namespace tessan::fileset {

bool is_always_pruned_dir_name(std::string_view name) {
  static constexpr std::array<std::string_view, 13> kNames = {
      ".git",        ".hg",         ".venv",       "venv",          ".tox",         ".nox",        ".eggs",
      "__pycache__", ".mypy_cache", ".ruff_cache", ".pytest_cache", "node_modules", "site-packages"};
  for (std::string_view n : kNames) {
    if (n == name) return true;
  }
  return name.ends_with(".egg-info");
}

bool is_conditionally_pruned_dir_name(std::string_view name) {
  return name == "env" || name == "build" || name == "dist";
}

}  // namespace tessan::fileset
