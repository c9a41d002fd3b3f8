// pip requirement files, with their `-r` includes (pip's requirements file
// format, read as plain text; nothing is installed or resolved).
#include <algorithm>

#include "ecosystems/python/manifest.h"
#include "ecosystems/python/manifest_other.h"
#include "fileset/paths.h"
#include "lib/text/utf8.h"
#include "lib/unicode/properties.h"

namespace tessan::ecosystems::python::manifest {

namespace {

bool is_ascii_alnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// A file named for development, docs, tests or linting: one of its words
// (runs of ASCII letters and digits, lower-cased) says so.
bool is_development_file(std::string_view path) {
  const size_t slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  static constexpr std::string_view kWords[] = {"dev", "doc", "docs", "test", "tests", "lint"};
  size_t i = 0;
  while (i < name.size()) {
    while (i < name.size() && !is_ascii_alnum(name[i])) ++i;
    std::string word;
    while (i < name.size() && is_ascii_alnum(name[i])) word += text::ascii_lower(name[i++]);
    for (std::string_view dev : kWords) {
      if (word == dev) return true;
    }
  }
  return false;
}

// The requirement an option line names through `#egg=`, if any.
std::optional<std::string_view> egg_name(std::string_view line) {
  static constexpr std::string_view kEgg = "#egg=";
  const size_t at = line.find(kEgg);
  if (at == std::string_view::npos) return std::nullopt;
  std::string_view rest = line.substr(at + kEgg.size());
  size_t end = rest.find(kEgg);
  for (char stop : {'&', ' '}) end = std::min(end, rest.find(stop));
  return rest.substr(0, end);
}

// The included file of a `-r name` or `--requirement name` line.
std::optional<std::string_view> include_of(std::string_view line) {
  static constexpr std::string_view kShort = "-r ";
  static constexpr std::string_view kLong = "--requirement ";
  if (line.starts_with(kShort)) return text::trim_white_space(line.substr(kShort.size()));
  if (line.starts_with(kLong)) return text::trim_white_space(line.substr(kLong.size()));
  return std::nullopt;
}

// The text with every backslash-newline continuation joined by one space;
// the line end may be "\n" or "\r\n", as pip splits lines either way.
std::string join_continuations(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\') {
      const size_t line_end = i + 1 < text.size() && text[i + 1] == '\r' ? i + 2 : i + 1;
      if (line_end < text.size() && text[line_end] == '\n') {
        out += ' ';
        i = line_end;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

// The line up to its comment: as in pip, a `#` at the start of the line or
// after any white space begins one (`pkg#egg=x` keeps its `#`).
std::string_view without_comment(std::string_view line) {
  size_t pos = 0;
  bool after_space = true;
  while (pos < line.size()) {
    const size_t here = pos;
    const char32_t cp = text::decode_at(line, pos);
    if (cp == U'#' && after_space) return line.substr(0, here);
    after_space = unicode::is_white_space(cp);
  }
  return line;
}

// The requirement of a line without its per-requirement options (`--hash`,
// `--config-settings`, ...): as in pip, the options start at the first word
// after white space that begins with `-`.
std::string_view without_options(std::string_view line) {
  for (size_t i = 1; i < line.size(); ++i) {
    if (line[i] == '-' && (line[i - 1] == ' ' || line[i - 1] == '\t')) return text::trim_white_space(line.substr(0, i));
  }
  return line;
}

}  // namespace

std::string normalize_relative_path(std::string_view path) {
  std::vector<std::string_view> kept;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view segment = path.substr(start, end - start);
    if (segment == "..") {
      if (!kept.empty()) kept.pop_back();
    } else if (!segment.empty() && segment != ".") {
      kept.push_back(segment);
    }
    start = end + 1;
  }
  std::string out;
  for (std::string_view segment : kept) {
    if (!out.empty()) out += '/';
    out += segment;
  }
  return out;
}

void requirements_deps_inner(const fileset::FileSet& files, std::string_view path, unsigned depth,
                             std::vector<model::DeclaredDep>& out, std::set<std::string, std::less<>>& visited) {
  if (depth > kMaxRequirementsDepth) return;
  const std::string normalized = normalize_relative_path(path);
  if (!visited.insert(normalized).second) return;
  const auto content = files.read_str(normalized);
  if (!content) return;

  const std::string group = is_development_file(normalized) ? "group:" + normalized : "project";
  const size_t slash = normalized.rfind('/');
  const std::string_view base_dir =
      slash == std::string::npos ? std::string_view() : std::string_view(normalized).substr(0, slash);

  // pip reads requirement files with a leading byte-order mark.
  const std::string text = join_continuations(text::without_bom(*content));
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string_view line = std::string_view(text).substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    line = text::trim_white_space(without_comment(line));
    if (line.empty()) continue;

    if (const auto include = include_of(line)) {
      requirements_deps_inner(files, fileset::path_in(base_dir, *include), depth + 1, out, visited);
    } else if (line.front() == '-') {
      if (const auto egg = egg_name(line)) {
        if (auto dep = declared(*egg, group, normalized)) out.push_back(std::move(*dep));
      }
    } else if (auto dep = declared(without_options(line), group, normalized)) {
      out.push_back(std::move(*dep));
    }
  }
}

void requirements_project_deps(const fileset::FileSet& files, const std::vector<std::string>& paths,
                               std::vector<model::DeclaredDep>& out) {
  std::set<std::string, std::less<>> visited;
  for (const std::string& path : paths) requirements_deps_inner(files, path, 0, out, visited);
}

}  // namespace tessan::ecosystems::python::manifest
