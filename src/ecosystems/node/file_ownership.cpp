#include "ecosystems/node/file_ownership.h"

#include <optional>

namespace tessan::ecosystems::node {
namespace {

std::string_view parent_of(std::string_view path) {
  size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
}

/// The nearest project directory at or above `dir`.
std::optional<std::string_view> owner_of(std::string_view dir, const boundary::ProjectDirectorySet& projects) {
  while (true) {
    auto found = projects.find(dir);
    if (found != projects.end()) return std::string_view(*found);
    if (dir.empty()) return std::nullopt;
    dir = parent_of(dir);
  }
}

}  // namespace

OwnedFiles own_files_by_project(const fileset::FileSet& files, const boundary::ProjectDirectorySet& projects) {
  OwnedFiles owned;
  if (projects.empty()) return owned;
  // Paths come in order, so the files of one directory are neighbours and
  // share one lookup.
  std::string_view last_dir;
  std::vector<std::string_view>* last_owner = nullptr;
  bool have_last = false;
  for (const auto& [path, size] : files.files()) {
    std::string_view dir = parent_of(path);
    if (!have_last || dir != last_dir) {
      auto owner = owner_of(dir, projects);
      last_owner = owner ? &owned[std::string(*owner)] : nullptr;
      last_dir = dir;
      have_last = true;
    }
    if (last_owner) last_owner->push_back(path);
  }
  return owned;
}

}  // namespace tessan::ecosystems::node
