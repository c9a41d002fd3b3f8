/*
 * Small text helpers shared by the line-based manifest readers: splitting text into lines,
 * trimming, cutting comments that lie outside quotes, and taking out quoted strings and first
 * words. Every result is a view into the input, so the input text must outlive it.
 */
#include "ecosystems/stacks/line_reader.h"

namespace tessan::ecosystems::stacks {

std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    // A trailing '\r' is dropped on every line, even on a last line with no '\n': "a\r\nb\r" gives
    // "a" and "b".
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

std::string_view trim(std::string_view line) {
  while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
  while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
  return line;
}

std::string_view before_comment(std::string_view line, std::string_view marker) {
  char quote = 0;
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quote) {
      if (c == '\\') {
        // A backslash inside quotes skips the next character, so \" does not close the string; an
        // unclosed quote hides any later marker.
        ++i;
      } else if (c == quote) {
        quote = 0;
      }
    } else if (c == '"' || c == '\'' || c == '`') {
      quote = c;
    } else if (line.substr(i).starts_with(marker)) {
      return line.substr(0, i);
    }
  }
  return line;
}

std::optional<Quoted> quoted_at(std::string_view line, size_t from) {
  for (size_t i = from; i < line.size(); ++i) {
    const char quote = line[i];
    if (quote != '"' && quote != '\'') continue;
    // No escapes are handled here: the string ends at the next matching quote, and an unclosed
    // quote ends the search.
    const size_t close = line.find(quote, i + 1);
    if (close == std::string_view::npos) return std::nullopt;
    return Quoted{line.substr(i + 1, close - i - 1), close + 1};
  }
  return std::nullopt;
}

std::vector<std::string_view> quoted_strings(std::string_view line) {
  std::vector<std::string_view> out;
  size_t from = 0;
  while (auto q = quoted_at(line, from)) {
    out.push_back(q->text);
    from = q->end;
  }
  return out;
}

Words split_first_word(std::string_view line) {
  line = trim(line);
  size_t end = 0;
  while (end < line.size() && line[end] != ' ' && line[end] != '\t') ++end;
  return Words{line.substr(0, end), trim(line.substr(end))};
}

}  // namespace tessan::ecosystems::stacks
