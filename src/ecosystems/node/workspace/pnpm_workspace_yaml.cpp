// pnpm-workspace.yaml, read line by line. Only the root `packages` key and
// its list of globs are understood (a block list of `- item` lines or a
// one-line `[a, b]` flow list); indentation depth, other keys, anchors, tags
// and multi-line constructs are not interpreted.
#include "ecosystems/node/workspace/pnpm_workspace_yaml.h"

#include <algorithm>

#include "lib/json/json.h"
#include "lib/text/utf8.h"

namespace tessan::ecosystems::node {
namespace {

constexpr std::string_view kPackagesKey = "packages:";

std::string at_line(size_t line, std::string_view message) {
  return "line " + std::to_string(line) + ": " + std::string(message);
}

// Tracks YAML quoting across a line: '...' and "..." (with backslash escapes
// inside double quotes only).
class QuoteState {
 public:
  /// Takes the character at `i` of `s`; returns how many bytes it used.
  size_t take(std::string_view s, size_t i) {
    const char c = s[i];
    if (in_double_ && c == '\\') return std::min<size_t>(2, s.size() - i);
    if (c == '\'' && !in_double_) in_single_ = !in_single_;
    if (c == '"' && !in_single_) in_double_ = !in_double_;
    return 1;
  }
  bool quoted() const { return in_single_ || in_double_; }

 private:
  bool in_single_ = false;
  bool in_double_ = false;
};

// The line up to its first `#` outside quotes.
std::string_view without_comment(std::string_view line) {
  QuoteState quotes;
  for (size_t i = 0; i < line.size();) {
    if (line[i] == '#' && !quotes.quoted()) return line.substr(0, i);
    i += quotes.take(line, i);
  }
  return line;
}

bool starts_with_white_space(std::string_view line) {
  return !line.empty() && text::trim_white_space_start(line).size() != line.size();
}

class Reader {
 public:
  PnpmWorkspaceYaml run(std::string_view text) {
    size_t number = 0;
    size_t start = 0;
    while (start < text.size()) {
      size_t end = text.find('\n', start);
      const bool has_newline = end != std::string_view::npos;
      if (!has_newline) end = text.size();
      std::string_view line = text.substr(start, end - start);
      if (has_newline && !line.empty() && line.back() == '\r') line.remove_suffix(1);
      read_line(++number, line);
      start = end + 1;
    }
    if (!seen_) result_.errors.push_back("missing root `packages` key");
    std::vector<std::string>& patterns = result_.patterns;
    std::sort(patterns.begin(), patterns.end());
    patterns.erase(std::unique(patterns.begin(), patterns.end()), patterns.end());
    return std::move(result_);
  }

 private:
  void read_line(size_t number, std::string_view raw) {
    const std::string_view line = without_comment(raw);
    const std::string_view trimmed = text::trim_white_space(line);
    if (trimmed.empty() || trimmed == "---" || trimmed == "...") return;
    if (starts_with_white_space(line)) {
      if (!in_list_) return;
      if (trimmed.front() == '-') {
        add_item(number, text::trim_white_space(trimmed.substr(1)));
      } else {
        result_.errors.push_back(at_line(number, "expected a `- <workspace glob>` list item"));
      }
      return;
    }
    if (in_list_) {
      if (trimmed == "-" || trimmed.starts_with("- ")) {
        add_item(number, text::trim_white_space(trimmed.substr(1)));
        return;
      }
      in_list_ = false;
    }
    if (trimmed.starts_with(kPackagesKey)) read_packages_key(number, trimmed.substr(kPackagesKey.size()));
  }

  void read_packages_key(size_t number, std::string_view rest) {
    if (seen_) result_.errors.push_back("duplicate `packages` key at line " + std::to_string(number));
    seen_ = true;
    const std::string_view value = text::trim_white_space(rest);
    in_list_ = value.empty();
    if (value.empty() || value == "[]") return;
    if (value.size() >= 2 && value.front() == '[' && value.back() == ']') {
      read_flow_list(number, value.substr(1, value.size() - 2));
    } else {
      result_.errors.push_back(at_line(number, "only a YAML list is supported after `packages:`"));
    }
  }

  void add_item(size_t number, std::string_view item) {
    auto scalar = parse_yaml_scalar(item);
    if (auto* error = std::get_if<ScalarError>(&scalar)) {
      result_.errors.push_back(at_line(number, error->message));
    } else {
      result_.patterns.push_back(std::move(std::get<std::string>(scalar)));
    }
  }

  // `[a, 'b', "c"]`: all items are taken, or none when one of them fails.
  void read_flow_list(size_t number, std::string_view inner) {
    if (text::trim_white_space(inner).empty()) return;
    std::vector<std::string_view> pieces;
    QuoteState quotes;
    size_t start = 0;
    for (size_t i = 0; i < inner.size();) {
      if (inner[i] == ',' && !quotes.quoted()) {
        pieces.push_back(inner.substr(start, i - start));
        start = ++i;
        continue;
      }
      i += quotes.take(inner, i);
    }
    pieces.push_back(inner.substr(start));
    if (quotes.quoted()) {
      result_.errors.push_back(at_line(number, "unterminated quoted scalar"));
      return;
    }
    std::vector<std::string> items;
    for (std::string_view piece : pieces) {
      auto scalar = parse_yaml_scalar(text::trim_white_space(piece));
      if (auto* error = std::get_if<ScalarError>(&scalar)) {
        result_.errors.push_back(at_line(number, error->message));
        return;
      }
      items.push_back(std::move(std::get<std::string>(scalar)));
    }
    for (std::string& item : items) result_.patterns.push_back(std::move(item));
  }

  PnpmWorkspaceYaml result_;
  bool seen_ = false;     // a `packages` key was met
  bool in_list_ = false;  // the lines that follow may be items of that key
};

ScalarError empty_glob() { return ScalarError{"workspace glob is empty"}; }

}  // namespace

PnpmWorkspaceYaml parse_pnpm_workspace_yaml(std::string_view text) { return Reader().run(text); }

std::variant<std::string, ScalarError> parse_yaml_scalar(std::string_view text) {
  std::string_view s = text::trim_white_space(text);
  while (!s.empty() && s.back() == ',') s.remove_suffix(1);
  s = text::trim_white_space(s);
  if (s.empty()) return empty_glob();
  switch (s.front()) {
    case '"': {
      // The escapes of a double-quoted YAML scalar used here are those of a
      // JSON string; only JSON white space may follow the closing quote.
      json::ParseResult parsed = json::parse(s);
      if (!parsed.ok()) {
        return ScalarError{"invalid double-quoted workspace glob: " + parsed.error->describe()};
      }
      if (parsed.value.text().empty()) return empty_glob();
      return parsed.value.text();
    }
    case '\'': {
      if (s.size() < 2 || s.back() != '\'') return ScalarError{"unterminated single-quoted workspace glob"};
      std::string out;
      const std::string_view inner = s.substr(1, s.size() - 2);
      for (size_t i = 0; i < inner.size(); ++i) {
        out += inner[i];
        if (inner[i] == '\'' && i + 1 < inner.size() && inner[i + 1] == '\'') ++i;
      }
      if (out.empty()) return empty_glob();
      return out;
    }
    case '[':
    case '{':
      return ScalarError{"unsupported YAML workspace glob construct"};
    default:
      return std::string(s);
  }
}

}  // namespace tessan::ecosystems::node
