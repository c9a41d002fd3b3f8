/*
 * Takes paths apart and rebuilds them purely from their text, never asking the file system what a
 * link points to. absolute_components puts the working directory's components in front of a
 * relative path, then folds away empty, "." and ".." components. join_absolute and join_relative
 * rebuild a string from a prefix or a suffix of such a component list, and join_path adds one name
 * to a directory.
 */
#include "ecosystems/workspace/lexical_path.h"

#include <unistd.h>

#include <cerrno>

namespace tessan::ecosystems::workspace {

namespace {

// The working directory as the kernel reports it, however long.
std::optional<std::string> working_directory() {
  // Starts at 4096 bytes and doubles on ERANGE up to 1 MiB; any other error, or a longer path,
  // gives nothing.
  std::string buffer(4096, '\0');
  while (true) {
    if (::getcwd(buffer.data(), buffer.size()) != nullptr) {
      // getcwd leaves a NUL-terminated string in the larger buffer, so the text is cut at its
      // first NUL.
      buffer.resize(buffer.find('\0'));
      return buffer;
    }
    if (errno != ERANGE || buffer.size() >= (size_t{1} << 20)) return std::nullopt;
    buffer.resize(buffer.size() * 2);
  }
}

void append_components(std::string_view path, std::vector<std::string>& out) {
  while (!path.empty()) {
    const size_t slash = path.find('/');
    const std::string_view component = path.substr(0, slash);
    if (component == "..") {
      // A ".." with nothing before it pops nothing, so "/../a" gives ["a"].
      if (!out.empty()) out.pop_back();
    } else if (!component.empty() && component != ".") {
      out.emplace_back(component);
    }
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
}

}  // namespace

std::optional<std::vector<std::string>> absolute_components(std::string_view path) {
  std::vector<std::string> out;
  if (!path.starts_with('/')) {
    const std::optional<std::string> cwd = working_directory();
    // getcwd may report an unreachable directory as "(unreachable)/..."; only
    // an absolute answer is a usable base.
    if (!cwd || !cwd->starts_with('/')) return std::nullopt;
    append_components(*cwd, out);
  }
  append_components(path, out);
  return out;
}

std::string join_absolute(const std::vector<std::string>& components, size_t count) {
  std::string out;
  for (size_t i = 0; i < count; ++i) {
    out += '/';
    out += components[i];
  }
  // A count of zero gives "/" instead of an empty string.
  return out.empty() ? std::string("/") : out;
}

std::string join_relative(const std::vector<std::string>& components, size_t first) {
  std::string out;
  for (size_t i = first; i < components.size(); ++i) {
    if (!out.empty()) out += '/';
    out += components[i];
  }
  return out;
}

std::string join_path(std::string_view dir, std::string_view name) {
  std::string out(dir);
  // join_path("", "x") gives "x" and join_path("a/", "x") gives "a/x".
  if (!out.empty() && !out.ends_with('/')) out += '/';
  out += name;
  return out;
}

}  // namespace tessan::ecosystems::workspace
