/*
 * Normalises Python distribution names and cuts requirement lines into parts. normalize_name
 * collapses each run of '-', '.' and '_' into one hyphen and lowercases ASCII letters.
 * split_requirement rejects lines that cannot begin with a name and ends the name at the first
 * character ends_name accepts. It then normalises the name, pulls off an optional bracketed extras
 * list, and keeps everything after it as trimmed text.
 */
#include "ecosystems/python/norm.h"

#include "lib/text/utf8.h"

namespace tessan::ecosystems::python::norm {

namespace {

bool is_separator(char c) { return c == '-' || c == '.' || c == '_'; }
bool is_ascii_alnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// The characters that end the name of a requirement string.
bool ends_name(char c) {
  switch (c) {
    // Whitespace, the first characters of version operators, '(' for a parenthesised specifier,
    // ';' for markers, '@' for a direct reference and '[' for extras.
    case '\t': case ' ': case '!': case '(': case ';': case '<': case '=': case '>': case '@': case '[': case '~':
      return true;
    default:
      return false;
  }
}

std::vector<std::string> split_extras(std::string_view list) {
  std::vector<std::string> extras;
  while (true) {
    const size_t comma = list.find(',');
    // When no comma is left, find gives npos and substr takes the whole remainder, so the last
    // piece is handled like the others: "a, ,b" gives [a, b].
    const std::string_view piece = text::trim_white_space(list.substr(0, comma));
    if (!piece.empty()) extras.emplace_back(piece);
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  return extras;
}

}  // namespace

std::string normalize_name(std::string_view name) {
  // Separators are ASCII, so a byte-wise pass sees every scalar value's
  // lead byte and copies multi-byte characters unchanged.
  std::string out;
  out.reserve(name.size());
  bool previous_separator = false;
  for (char c : name) {
    if (is_separator(c)) {
      // The empty-output check drops leading separators and the flag collapses runs: "--Foo.._Bar"
      // becomes "foo-bar".
      if (!previous_separator && !out.empty()) out += '-';
      previous_separator = true;
    } else {
      out += text::ascii_lower(c);
      previous_separator = false;
    }
  }
  // A trailing run of separators has already produced one hyphen, which is removed here.
  if (!out.empty() && out.back() == '-') out.pop_back();
  return out;
}

std::optional<SplitRequirement> split_requirement(std::string_view requirement) {
  const std::string_view text = text::trim_white_space(requirement);
  // '#' marks a comment and '-' an option line such as "-r other.txt".
  if (text.empty() || text.front() == '#' || text.front() == '-') return std::nullopt;
  // Paths such as "./pkg" or "/opt/x" are refused here because they do not begin with a letter or
  // digit.
  if (!is_ascii_alnum(text.front())) return std::nullopt;

  size_t name_end = 0;
  while (name_end < text.size() && !ends_name(text[name_end])) ++name_end;
  const std::string_view name = text.substr(0, name_end);
  // '/' and ':' do not end a name, so "pkg/sub" or a URL keeps them inside the name and is refused
  // by this check.
  for (char c : name) {
    if (!is_ascii_alnum(c) && !is_separator(c)) return std::nullopt;
  }

  SplitRequirement split;
  split.name = normalize_name(name);
  std::string_view rest = text.substr(name_end);
  const std::string_view after_name = text::trim_white_space_start(rest);
  if (!after_name.empty() && after_name.front() == '[') {
    const size_t close = after_name.find(']');
    // Without a closing bracket no extras are read, and the bracket text stays in `rest`.
    if (close != std::string_view::npos) {
      split.extras = split_extras(after_name.substr(1, close - 1));
      // For "Requests[Security, socks] >=2.0; python_version>'3'" this gives name "requests",
      // extras [Security, socks] and rest ">=2.0; python_version>'3'".
      rest = after_name.substr(close + 1);
    }
  }
  split.rest = std::string(text::trim_white_space(rest));
  return split;
}

}  // namespace tessan::ecosystems::python::norm
