/*
 * Resolves deploy-file paths purely as strings. `apply` folds path components onto a stack: it
 * drops empty and `.` parts and pops on `..`, and `join` writes the stack back with `/`.
 * `repository_path` refuses any climb above the repository root, while `container_path` stops at
 * `/`. `below`, `parent_dir` and `record_dir` split or rewrite paths that are already normal.
 */
#include "ecosystems/deploy/paths.h"

#include <vector>

namespace tessan::ecosystems::deploy {

namespace {

/// Applies the components of `path` to `parts`; false when `..` climbs
/// above the start.
bool apply(std::vector<std::string_view>& parts, std::string_view path) {
  // The `<=` visits the piece after the last slash as well. Doubled, leading and trailing slashes
  // give empty parts, which are skipped, so "a//./b/" yields a and b.
  size_t start = 0;
  while (start <= path.size()) {
    const size_t end = std::min(path.find('/', start), path.size());
    const std::string_view part = path.substr(start, end - start);
    if (part == "..") {
      if (parts.empty()) return false;
      parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  return true;
}

std::string join(const std::vector<std::string_view>& parts) {
  std::string out;
  for (std::string_view p : parts) {
    if (!out.empty()) out.push_back('/');
    out.append(p);
  }
  return out;
}

}  // namespace

std::optional<std::string> repository_path(std::string_view base, std::string_view path) {
  std::vector<std::string_view> parts;
  // With base "src" and path "../lib/x", the stack goes ["src"], [], ["lib", "x"], giving "lib/x".
  // With base "" and path "..", the pop fails and the result is nothing. A leading "/" skips the
  // base entirely.
  if (!path.starts_with('/') && !apply(parts, base)) return std::nullopt;
  if (!apply(parts, path)) return std::nullopt;
  return join(parts);
}

std::string container_path(std::string_view workdir, std::string_view path) {
  std::vector<std::string_view> parts;
  // The absolute workdir's leading slash only adds an empty part, which is dropped: "/app" gives
  // ["app"].
  if (!path.starts_with('/')) apply(parts, workdir);
  // A container path cannot climb above "/": `/..` is `/`.
  size_t start = 0;
  while (start <= path.size()) {
    const size_t end = std::min(path.find('/', start), path.size());
    const std::string_view part = path.substr(start, end - start);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  // Workdir "/app" and path "../../etc" give "/etc"; an empty stack gives "/".
  return "/" + join(parts);
}

std::optional<std::string_view> below(std::string_view path, std::string_view dir) {
  // Below the root, the whole path without its leading slash is returned: "/app/x" gives "app/x".
  if (dir == "/") return path.substr(1);
  if (path == dir) return std::string_view();
  // The separator check keeps "/application" from counting as below "/app".
  if (path.size() > dir.size() && path.starts_with(dir) && path[dir.size()] == '/') return path.substr(dir.size() + 1);
  return std::nullopt;
}

// "a/b/c" gives "a/b"; "c" gives "", the root.
std::string_view parent_dir(std::string_view path) {
  const size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
}

std::string record_dir(std::string_view dir) { return dir.empty() ? std::string(".") : std::string(dir); }

}  // namespace tessan::ecosystems::deploy
