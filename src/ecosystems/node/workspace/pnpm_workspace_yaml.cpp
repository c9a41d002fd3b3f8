// pnpm-workspace.yaml, read line by line. Only the root `packages` key and
// its list of globs are understood: a block list of `- item` lines, or a
// `[a, b]` flow list, which may run over several lines. Indentation depth,
// other keys, anchors, tags and other multi-line constructs are not
// interpreted.
#include "ecosystems/node/workspace/pnpm_workspace_yaml.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <optional>
#include <utility>

#include "ecosystems/node/manifest.h"
#include "lib/json/json.h"
#include "lib/text/utf8.h"

namespace tessan::ecosystems::node {
namespace {

constexpr std::string_view kPackagesKey = "packages:";

std::string at_line(size_t line, std::string_view message) {
  return "line " + std::to_string(line) + ": " + std::string(message);
}

// Tracks YAML quoting: '...' and "..." (with backslash escapes inside double
// quotes only).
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

// A flow list being read, possibly over several lines: the text after its
// opening bracket so far, and where each of its lines begins in that text.
class FlowList {
 public:
  void open(size_t line) {
    *this = FlowList();
    open_ = true;
    first_line_ = line;
  }
  bool is_open() const { return open_; }
  size_t first_line() const { return first_line_; }

  /// Takes one more line (without its comment). Gives the text after the
  /// closing bracket once the list closes, else nothing. Brackets that are
  /// not quoted nest, so `[apps/[ab]*]` is one item. A quote left open at
  /// the end of a line closes the list too, with `quote_open` set.
  std::optional<std::string_view> take(size_t line, std::string_view part) {
    // A line break inside a flow list folds to a space, as YAML folds it.
    if (!lines_.empty()) text_ += ' ';
    lines_.emplace_back(text_.size(), line);
    for (size_t i = 0; i < part.size();) {
      if (!quotes_.quoted()) {
        if (part[i] == '[') ++depth_;
        if (part[i] == ']' && depth_-- == 0) {
          text_.append(part.substr(0, i));
          open_ = false;
          return part.substr(i + 1);
        }
      }
      i += quotes_.take(part, i);
    }
    text_.append(part);
    if (!quotes_.quoted()) return std::nullopt;
    open_ = false;
    return std::string_view();
  }

  const std::string& text() const { return text_; }
  bool quote_open() const { return quotes_.quoted(); }

  /// The line of the list that holds byte `offset` of its text.
  size_t line_at(size_t offset) const {
    auto after = std::upper_bound(lines_.begin(), lines_.end(), std::make_pair(offset, SIZE_MAX));
    return std::prev(after)->second;
  }

 private:
  bool open_ = false;
  size_t first_line_ = 0;
  size_t depth_ = 0;
  QuoteState quotes_;
  std::string text_;
  std::vector<std::pair<size_t, size_t>> lines_;  // (offset in text_, line number)
};

class Reader {
 public:
  PnpmWorkspaceYaml run(std::string_view text) {
    text = without_byte_order_mark(text);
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
    if (flow_.is_open()) result_.errors.push_back(at_line(flow_.first_line(), "unterminated flow sequence"));
    result_.declares_packages = seen_;
    std::vector<std::string>& patterns = result_.patterns;
    std::sort(patterns.begin(), patterns.end());
    patterns.erase(std::unique(patterns.begin(), patterns.end()), patterns.end());
    return std::move(result_);
  }

 private:
  void read_line(size_t number, std::string_view raw) {
    const std::string_view line = without_comment(raw);
    const std::string_view trimmed = text::trim_white_space(line);
    if (flow_.is_open()) {
      continue_flow(number, trimmed);
      return;
    }
    if (trimmed.empty() || trimmed == "---" || trimmed == "...") return;
    const bool value_line = awaiting_value_;
    awaiting_value_ = false;
    if (starts_with_white_space(line)) {
      if (!in_list_) return;
      if (value_line && trimmed.front() == '[') {
        // `packages:` with its flow list on the next line.
        in_list_ = false;
        open_flow(number, trimmed);
      } else if (trimmed.front() == '-') {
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
    in_list_ = awaiting_value_ = value.empty();
    if (value.empty()) return;
    if (value.front() == '[') {
      open_flow(number, value);
    } else {
      result_.errors.push_back(at_line(number, "only a YAML list is supported after `packages:`"));
    }
  }

  void open_flow(size_t number, std::string_view from_bracket) {
    flow_.open(number);
    continue_flow(number, from_bracket.substr(1));
  }

  void continue_flow(size_t number, std::string_view part) {
    const std::optional<std::string_view> after = flow_.take(number, part);
    if (!after) return;
    if (flow_.quote_open()) {
      result_.errors.push_back(at_line(number, "unterminated quoted scalar"));
      return;
    }
    if (!text::trim_white_space(*after).empty()) {
      result_.errors.push_back(at_line(number, "only a YAML list is supported after `packages:`"));
      return;
    }
    read_flow_list();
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
  // As in YAML, one comma may follow the last item.
  void read_flow_list() {
    const std::string_view inner = flow_.text();
    if (text::trim_white_space(inner).empty()) return;
    std::vector<std::pair<size_t, std::string_view>> pieces;  // (offset, text)
    QuoteState quotes;
    size_t start = 0;
    for (size_t i = 0; i < inner.size();) {
      if (inner[i] == ',' && !quotes.quoted()) {
        pieces.emplace_back(start, inner.substr(start, i - start));
        start = ++i;
        continue;
      }
      i += quotes.take(inner, i);
    }
    pieces.emplace_back(start, inner.substr(start));
    if (pieces.size() > 1 && text::trim_white_space(pieces.back().second).empty()) pieces.pop_back();
    std::vector<std::string> items;
    for (const auto& [offset, piece] : pieces) {
      auto scalar = parse_yaml_scalar(text::trim_white_space(piece));
      if (auto* error = std::get_if<ScalarError>(&scalar)) {
        const size_t lead = piece.size() - text::trim_white_space_start(piece).size();
        result_.errors.push_back(at_line(flow_.line_at(offset + lead), error->message));
        return;
      }
      items.push_back(std::move(std::get<std::string>(scalar)));
    }
    for (std::string& item : items) result_.patterns.push_back(std::move(item));
  }

  PnpmWorkspaceYaml result_;
  FlowList flow_;
  bool seen_ = false;            // a `packages` key was met
  bool in_list_ = false;         // the lines that follow may be items of that key
  bool awaiting_value_ = false;  // the key had no value on its own line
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
