#include "fileset/listing.h"

#include <string>

namespace tessan::fileset {
namespace {

/// Visits the paths directly in `dir` and the first path of each
/// subdirectory. A subdirectory's paths are skipped in one step: they are
/// exactly those from "sub/" up to "sub0", since '0' follows '/' in byte
/// order.
template <typename OnFile, typename OnSubdir>
void list_directly(const FileSet& files, std::string_view dir, OnFile on_file, OnSubdir on_subdir) {
  const FileMap& map = files.files();
  std::string prefix(dir);
  if (!prefix.empty()) prefix += '/';
  std::string skip_to;
  auto it = map.lower_bound(prefix);
  while (it != map.end() && it->first.starts_with(prefix)) {
    const std::string_view path = it->first;
    const size_t slash = path.find('/', prefix.size());
    if (slash == std::string_view::npos) {
      on_file(path);
      ++it;
      continue;
    }
    on_subdir(path.substr(prefix.size(), slash - prefix.size()));
    skip_to.assign(path.substr(0, slash));
    skip_to += static_cast<char>('/' + 1);
    it = map.lower_bound_from(it, skip_to);
  }
}

}  // namespace

std::vector<std::string_view> direct_files(const FileSet& files, std::string_view dir) {
  std::vector<std::string_view> out;
  list_directly(files, dir, [&](std::string_view path) { out.push_back(path); }, [](std::string_view) {});
  return out;
}

std::vector<std::string_view> direct_subdirs(const FileSet& files, std::string_view dir) {
  std::vector<std::string_view> out;
  list_directly(files, dir, [](std::string_view) {}, [&](std::string_view name) { out.push_back(name); });
  return out;
}

}  // namespace tessan::fileset
