/*
 * Finds an application's example environment files and turns their `NAME=value` lines into
 * medium-confidence variables with line and column spans. example_file_vars visits the application
 * directory and then each extra directory once, reads every example file name present there, and
 * passes the text to parse_example_file. compose_env_dirs supplies those extra directories: it
 * line-scans compose files for `env_file` entries, resolves each against the application directory
 * through repository_path, and keeps the parents of files named like `.env`. repository_path folds
 * `.` and `..` segments and refuses absolute paths, backslashes and climbs above the root.
 */
#include "ecosystems/env/example_files.h"

#include <algorithm>
#include <set>

#include "ecosystems/env/sources.h"
#include "ecosystems/env/vocabulary.h"
#include "fileset/paths.h"
#include "lib/text/utf8.h"

namespace tessan::ecosystems::env {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::string_view trim_blanks(std::string_view s) {
  while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && (is_blank(s.back()) || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

/// Names as shells and the common dotenv readers accept them.
bool is_example_name(std::string_view name) {
  // A leading digit is refused, as is any character other than ASCII letters, digits, `_`, `.` and
  // `-`; "1ST" and "A B" both fail.
  if (name.empty() || (name.front() >= '0' && name.front() <= '9')) return false;
  for (char c : name) {
    const bool ok = c == '_' || c == '.' || c == '-' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                    (c >= '0' && c <= '9');
    if (!ok) return false;
  }
  return true;
}

/// Whether the value part of a line holds a value: blanks and quotes alone
/// (`""`) are empty, and so is a `#` after blanks, which python-dotenv
/// reads as a comment; a `#` right after the `=` starts a value.
bool has_value(std::string_view value) {
  // Tested before trimming, which would hide whether blanks preceded a `#`: "A= #x" has no value
  // but "A=#x" has one.
  const bool blank_first = !value.empty() && is_blank(value.front());
  value = trim_blanks(value);
  if (value.empty() || (blank_first && value.front() == '#')) return false;
  // Any value whose first two characters are the same quote, such as `""` or `''`, counts as
  // empty; `"x"` has a value.
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value[1] == value.front()) {
    return false;
  }
  return true;
}

/// The 1-based character column of byte `offset` within `line`.
uint32_t column_of(std::string_view line, size_t offset) {
  // count_chars counts characters in the byte prefix, so columns are characters, not bytes; offset
  // 0 gives column 1.
  return static_cast<uint32_t>(text::count_chars(line.substr(0, offset))) + 1;
}

constexpr std::string_view kComposeFileNames[] = {"compose.yaml", "compose.yml", "docker-compose.yaml",
                                                  "docker-compose.yml"};

std::string_view unquoted(std::string_view value) {
  value = trim_blanks(value);
  // A `#` starts a comment only after a space, so "a#b" stays whole; quotes are then stripped only
  // when both ends hold the same one.
  if (const size_t hash = value.find(" #"); hash != std::string_view::npos) value = trim_blanks(value.substr(0, hash));
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
    value = value.substr(1, value.size() - 2);
  }
  return value;
}

/// The paths a compose text gives under `env_file` keys: a scalar on the
/// key's line, or the block-list items (`- path`, or `- path: p` in the long
/// syntax) indented below it. A line reader, not a YAML parser: flow lists
/// and anchors are not followed.
std::vector<std::string_view> env_file_entries(std::string_view text) {
  std::vector<std::string_view> out;
  // Indent of the last `env_file:` line with an empty value, whose list items follow; npos while
  // no such block is open.
  size_t key_indent = std::string_view::npos;
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(start, end - start);
    start = end + 1;
    // Only spaces count as indentation; a line of spaces alone is skipped and does not close an
    // open block.
    const size_t indent = line.find_first_not_of(' ');
    if (indent == std::string_view::npos) continue;
    std::string_view rest = trim_blanks(line.substr(indent));
    if (rest.empty() || rest.front() == '#') continue;
    // An item at the key's own indent still belongs to it, as YAML lets `- path` sit level with
    // `env_file:`.
    if (key_indent != std::string_view::npos && indent >= key_indent && rest.starts_with("- ")) {
      rest = trim_blanks(rest.substr(2));
      if (rest.starts_with("path:")) rest = rest.substr(5);
      out.push_back(unquoted(rest));
      continue;
    }
    // Deeper lines that are not items continue a long-syntax entry, such as `required: false`
    // under `- path: x`; only a `path:` among them is taken.
    if (key_indent != std::string_view::npos && indent > key_indent) {
      if (rest.starts_with("path:")) out.push_back(unquoted(rest.substr(5)));
      continue;
    }
    // Any other line closes the open block before being checked as a new `env_file` key.
    key_indent = std::string_view::npos;
    if (!rest.starts_with("env_file:")) continue;
    const std::string_view value = unquoted(rest.substr(9));
    if (value.empty()) {
      key_indent = indent;
    } else if (value.front() != '[') {
      out.push_back(value);
    }
  }
  return out;
}

}  // namespace

std::vector<model::EnvVar> parse_example_file(std::string_view text, const std::string& path) {
  // A UTF-8 byte-order mark is dropped so it is not read as part of the first name, and columns
  // count from after it.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  std::vector<model::EnvVar> out;
  std::set<std::string_view> seen;
  uint32_t line_number = 0;
  for (size_t start = 0; start <= text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(start, end - start);
    ++line_number;
    start = end + 1;

    std::string_view rest = trim_blanks(line);
    if (rest.starts_with("export ")) rest = trim_blanks(rest.substr(7));
    const size_t eq = rest.find('=');
    // Lines without `=` are skipped; that also guarantees rest is non-empty before front() is
    // read.
    if (eq == std::string_view::npos || rest.front() == '#') continue;
    const std::string_view name = trim_blanks(rest.substr(0, eq));
    // seen holds views into text, valid for this call; a name already seen keeps its first line
    // and the repeat is dropped.
    if (!is_example_name(name) || !seen.insert(name).second) continue;

    model::EnvVar var;
    var.names.emplace_back(name);
    var.case_sensitive = true;
    var.value_kind = std::string(kKindUnknown);
    var.has_default = has_value(rest.substr(eq + 1));
    var.source = std::string(kSourceExample);
    var.origin_path = path;
    // The name's byte offset in the untrimmed line, recovered from the views' pointers: in "
    // export FOO=1" FOO starts at byte 9, giving columns 10 to 13.
    const size_t name_at = static_cast<size_t>(name.data() - line.data());
    var.origin_span = model::Span{line_number, column_of(line, name_at), line_number,
                                  column_of(line, name_at + name.size())};
    var.confidence = std::string(kMedium);
    out.push_back(std::move(var));
  }
  return out;
}

std::vector<model::EnvVar> example_file_vars(const fileset::FileSet& files, std::string_view dir,
                                             const std::vector<std::string>& more) {
  // "." and "" both mean the root, so "." becomes "" to match entries of more; repeated
  // directories in more are dropped, keeping first-met order.
  if (dir == ".") dir = {};
  std::vector<std::string_view> dirs{dir};
  for (const std::string& other : more) {
    if (std::find(dirs.begin(), dirs.end(), other) == dirs.end()) dirs.push_back(other);
  }
  std::vector<model::EnvVar> out;
  for (std::string_view from : dirs) {
    // Every listed name present is read, in kExampleFileNames order, so one directory can add
    // several files and a name can repeat across files.
    for (std::string_view name : kExampleFileNames) {
      const std::string path = fileset::path_in(from, name);
      if (!files.contains(path)) continue;
      const auto text = files.read_str(path);
      if (!text) continue;
      auto vars = parse_example_file(*text, path);
      out.insert(out.end(), std::make_move_iterator(vars.begin()), std::make_move_iterator(vars.end()));
    }
  }
  return out;
}

std::optional<std::string> repository_path(std::string_view base, std::string_view relative) {
  // Backslashes are refused rather than treated as separators, and an empty relative path resolves
  // to nothing.
  if (relative.empty() || relative.front() == '/' || relative.find('\\') != std::string_view::npos) return std::nullopt;
  std::vector<std::string_view> parts;
  auto push_all = [&](std::string_view path) {
    for (size_t start = 0; start <= path.size();) {
      size_t end = path.find('/', start);
      if (end == std::string_view::npos) end = path.size();
      const std::string_view part = path.substr(start, end - start);
      start = end + 1;
      if (part.empty() || part == ".") continue;
      if (part == "..") {
        // A `..` with nothing left to pop climbs above the root and fails the whole path: base "a"
        // with "../../x" fails, while "a/b" with "../c" gives "a/c".
        if (parts.empty()) return false;
        parts.pop_back();
      } else {
        parts.push_back(part);
      }
    }
    return true;
  };
  if (!push_all(base) || !push_all(relative)) return std::nullopt;
  std::string out;
  for (std::string_view part : parts) {
    if (!out.empty()) out += '/';
    out += part;
  }
  return out;
}

std::vector<std::string> compose_env_dirs(const fileset::FileSet& files, std::string_view dir) {
  if (dir == ".") dir = {};
  std::vector<std::string> out;
  for (std::string_view name : kComposeFileNames) {
    const std::string path = fileset::path_in(dir, name);
    if (!files.contains(path)) continue;
    const auto text = files.read_str(path);
    if (!text) continue;
    for (std::string_view file : env_file_entries(*text)) {
      const auto target = repository_path(dir, file);
      if (!target) continue;
      const auto [parent, base] = fileset::split_dir_name(*target);
      // Only files whose name starts or ends with ".env" count, such as ".env.local" or
      // "prod.env"; "vars.txt" is ignored.
      if (!base.starts_with(".env") && !base.ends_with(".env")) continue;
      // The application's own directory is left out, as example_file_vars already visits it; each
      // other parent is kept once, in first-met order.
      if (parent != dir && std::find(out.begin(), out.end(), parent) == out.end()) out.emplace_back(parent);
    }
  }
  return out;
}

}  // namespace tessan::ecosystems::env
