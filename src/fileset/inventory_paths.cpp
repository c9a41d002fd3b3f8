#include "fileset/inventory_paths.h"

#include <cstdio>

#include "lib/text/utf8.h"

namespace tessan::fileset {

namespace {

// Calls `f(component)` for every `/`-separated component; stops early when
// `f` returns false, and returns whether it ran to the end.
template <class F>
bool all_components(std::string_view path, F&& f) {
  size_t start = 0;
  for (;;) {
    const size_t slash = path.find('/', start);
    const std::string_view component =
        path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    if (!f(component)) return false;
    if (slash == std::string_view::npos) return true;
    start = slash + 1;
  }
}

}  // namespace

std::string quoted(std::string_view text) {
  std::string out = "\"";
  out.reserve(text.size() + 2);
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t start = pos;
    const char32_t c = text::decode_at(text, pos);
    switch (c) {
      case '"': out += "\\\""; continue;
      case '\\': out += "\\\\"; continue;
      case '\n': out += "\\n"; continue;
      case '\r': out += "\\r"; continue;
      case '\t': out += "\\t"; continue;
      case '\0': out += "\\0"; continue;
      default: break;
    }
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) {
      char buf[16];
      std::snprintf(buf, sizeof buf, "\\u{%x}", static_cast<unsigned>(c));
      out += buf;
    } else {
      out.append(text.substr(start, pos - start));
    }
  }
  out += '"';
  return out;
}

namespace {

// Every inventory path goes through this, so it only looks at the
// characters next to each `/` (and at the ends): a `.` or `..` component,
// an empty one, or a leading `/` is refused there, and `\` anywhere.
bool is_normalized_relative_path(std::string_view path) {
  if (path.find('\\') != std::string_view::npos) return false;
  size_t start = 0;
  for (;;) {
    const size_t slash = path.find('/', start);
    const size_t end = slash == std::string_view::npos ? path.size() : slash;
    const size_t length = end - start;
    if (length == 0 || (length <= 2 && path[start] == '.' && (length == 1 || path[start + 1] == '.'))) return false;
    if (slash == std::string_view::npos) return true;
    start = slash + 1;
  }
}

}  // namespace

std::optional<std::string> validate_relative_path(std::string_view path) {
  if (is_normalized_relative_path(path)) return std::nullopt;
  return "file paths must be normalized repository-relative POSIX paths: " + quoted(path);
}

bool is_valid_script_pattern_shape(std::string_view pattern) {
  return !pattern.empty() && pattern.front() != '/' && pattern.find('\\') == std::string_view::npos &&
         all_components(pattern, [](std::string_view c) { return c != "." && c != ".."; });
}

}  // namespace tessan::fileset
