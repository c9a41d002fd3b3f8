// Repository paths built from a directory and a name inside it. Inside the
// file set the scan root is the empty directory; records spell it ".".
#pragma once

#include <string>
#include <string_view>

namespace tessan::fileset {

/// The path of `name` inside the directory `dir`, where "" is the root:
/// `name` alone there, else `dir` + "/" + `name`.
inline std::string path_in(std::string_view dir, std::string_view name) {
  if (dir.empty()) return std::string(name);
  std::string path(dir);
  path += '/';
  path += name;
  return path;
}

/// As `path_in`, for a directory as records spell it: "." is the root too.
inline std::string path_in_record_dir(std::string_view dir, std::string_view name) {
  return path_in(dir == "." ? std::string_view() : dir, name);
}

/// A path split at its last `/` into directory ("" for a file at the root)
/// and file name; both views point into `path`.
struct DirAndName {
  std::string_view dir;
  std::string_view name;
};
inline DirAndName split_dir_name(std::string_view path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return {std::string_view(), path};
  return {path.substr(0, slash), path.substr(slash + 1)};
}

}  // namespace tessan::fileset
