// The file names a package's signals are read from.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessan::ecosystems::node::frameworks {

struct PackageFiles {
  /// Paths directly in the package directory, in path order.
  std::vector<std::string_view> direct_files;
  /// Paths whose nearest enclosing project directory is the package's, at
  /// any depth, in path order.
  std::vector<std::string_view> own_files;
  /// The package directory's index.html, when listed.
  std::optional<std::string> index_html;
  /// A Tauri configuration in the package's `src-tauri` directory.
  bool tauri_config = false;
};

/// The last component of `path`.
inline std::string_view file_name_of(std::string_view path) {
  size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace tessan::ecosystems::node::frameworks
