#include "ecosystems/env/example_files.h"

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
  if (name.empty() || (name.front() >= '0' && name.front() <= '9')) return false;
  for (char c : name) {
    const bool ok = c == '_' || c == '.' || c == '-' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                    (c >= '0' && c <= '9');
    if (!ok) return false;
  }
  return true;
}

/// Whether the value part of a line holds a value: blanks and quotes alone
/// (`""`) are empty. As python-dotenv reads it, `#` right after the blanks
/// starts a value, not a comment.
bool has_value(std::string_view value) {
  value = trim_blanks(value);
  if (value.empty()) return false;
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value[1] == value.front()) {
    return false;
  }
  return true;
}

/// The 1-based character column of byte `offset` within `line`.
uint32_t column_of(std::string_view line, size_t offset) {
  return static_cast<uint32_t>(text::count_chars(line.substr(0, offset))) + 1;
}

}  // namespace

std::vector<model::EnvVar> parse_example_file(std::string_view text, const std::string& path) {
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
    if (eq == std::string_view::npos || rest.front() == '#') continue;
    const std::string_view name = trim_blanks(rest.substr(0, eq));
    if (!is_example_name(name) || !seen.insert(name).second) continue;

    model::EnvVar var;
    var.names.emplace_back(name);
    var.case_sensitive = true;
    var.value_kind = std::string(kKindUnknown);
    var.has_default = has_value(rest.substr(eq + 1));
    var.source = std::string(kSourceExample);
    var.origin_path = path;
    const size_t name_at = static_cast<size_t>(name.data() - line.data());
    var.origin_span = model::Span{line_number, column_of(line, name_at), line_number,
                                  column_of(line, name_at + name.size())};
    var.confidence = std::string(kMedium);
    out.push_back(std::move(var));
  }
  return out;
}

std::vector<model::EnvVar> example_file_vars(const fileset::FileSet& files, std::string_view dir) {
  if (dir == ".") dir = {};
  std::vector<model::EnvVar> out;
  for (std::string_view name : kExampleFileNames) {
    const std::string path = fileset::path_in(dir, name);
    if (!files.contains(path)) continue;
    const auto text = files.read_str(path);
    if (!text) continue;
    auto vars = parse_example_file(*text, path);
    out.insert(out.end(), std::make_move_iterator(vars.begin()), std::make_move_iterator(vars.end()));
  }
  return out;
}

}  // namespace tessan::ecosystems::env
