/*
 * Turns Dockerfile text into a Document in one forward pass over its lines. parse drops a UTF-8
 * byte-order mark, splits the lines, lets read_directives consume the leading directives and set
 * the escape character, then joins each instruction's continuation lines into one logical line.
 * From that line it takes the upper-cased keyword; split_flags separates flags from arguments, and
 * exec_form tries the JSON array form. For shell-form RUN, COPY and ADD, heredoc_starts names the
 * heredocs whose bodies are then read from the following lines.
 */
#include <algorithm>
#include <cctype>

#include "lib/dockerfile/dockerfile.h"
#include "lib/json/json.h"

namespace tessan::dockerfile {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::string_view trim_left(std::string_view s) {
  while (!s.empty() && (is_blank(s.front()) || s.front() == '\r')) s.remove_prefix(1);
  return s;
}

std::string_view trim_right(std::string_view s) {
  while (!s.empty() && (is_blank(s.back()) || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

std::string_view trim(std::string_view s) { return trim_right(trim_left(s)); }

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// A final "\r" is dropped from each line, and a last line without "\n" is kept; a text ending in
// "\n" gives no empty line after it, so "a\r\nb\n" yields "a" and "b".
std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = std::min(text.find('\n', start), text.size());
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

/// A parser directive line (`# name=value`): its lower-cased name and value.
std::optional<std::pair<std::string, std::string_view>> directive(std::string_view line) {
  line = trim(line);
  if (line.empty() || line.front() != '#') return std::nullopt;
  line = trim_left(line.substr(1));
  size_t n = 0;
  while (n < line.size() && (std::isalpha(static_cast<unsigned char>(line[n])) || line[n] == '_')) ++n;
  if (n == 0) return std::nullopt;
  std::string name = lower(line.substr(0, n));
  std::string_view rest = trim_left(line.substr(n));
  if (rest.empty() || rest.front() != '=') return std::nullopt;
  return std::make_pair(std::move(name), trim(rest.substr(1)));
}

/// Reads the directives at the top of the text; returns the first line
/// after them. Only known directives count, as the reference says: any
/// other comment ends the directives and is an ordinary comment.
size_t read_directives(const std::vector<std::string_view>& lines, char& escape) {
  // A second escape directive stops the scan. An escape value other than a backtick or a backslash
  // leaves the escape unchanged. The returned index may equal the line count.
  size_t i = 0;
  bool seen_escape = false;
  for (; i < lines.size(); ++i) {
    const auto d = directive(lines[i]);
    if (!d || (d->first != "escape" && d->first != "syntax" && d->first != "check")) break;
    if (d->first == "escape") {
      if (seen_escape) break;
      seen_escape = true;
      if (d->second == "`") escape = '`';
      else if (d->second == "\\") escape = '\\';
    }
  }
  return i;
}

bool is_comment_or_blank(std::string_view line) {
  line = trim_left(line);
  return line.empty() || line.front() == '#';
}

struct HeredocStart {
  std::string delimiter;
  bool strip_tabs = false;
  bool quoted = false;
};

/// The `<<WORD`, `<<-WORD`, `<<"WORD"` and `<<'WORD'` of an instruction line.
std::vector<HeredocStart> heredoc_starts(std::string_view text) {
  // A "<<" that forms no delimiter (no name, a name starting with a digit, or an unclosed quote)
  // is passed over by two characters, so "x << 1" yields nothing. "cat <<-'EOF'" gives EOF with
  // strip_tabs and quoted set.
  std::vector<HeredocStart> out;
  size_t at = 0;
  while (out.size() < kMaxHeredocs && (at = text.find("<<", at)) != std::string_view::npos) {
    size_t i = at + 2;
    HeredocStart start;
    if (i < text.size() && text[i] == '-') {
      start.strip_tabs = true;
      ++i;
    }
    char quote = 0;
    if (i < text.size() && (text[i] == '"' || text[i] == '\'')) quote = text[i++];
    const size_t name_begin = i;
    while (i < text.size() && (std::isalnum(static_cast<unsigned char>(text[i])) || text[i] == '_')) ++i;
    if (i == name_begin || std::isdigit(static_cast<unsigned char>(text[name_begin])) ||
        (quote && (i >= text.size() || text[i] != quote))) {
      at += 2;
      continue;
    }
    start.delimiter = std::string(text.substr(name_begin, i - name_begin));
    start.quoted = quote != 0;
    out.push_back(std::move(start));
    at = quote ? i + 1 : i;
  }
  return out;
}

bool is_keyword(std::string_view word) {
  return !word.empty() && std::all_of(word.begin(), word.end(),
                                      [](char c) { return std::isalpha(static_cast<unsigned char>(c)); });
}

// "[]" gives an empty vector; ["a", 1] gives nothing, so the arguments stay in shell form.
std::optional<std::vector<std::string>> exec_form(std::string_view arguments) {
  if (arguments.empty() || arguments.front() != '[') return std::nullopt;
  const json::ParseResult parsed = json::parse(arguments);
  if (parsed.error || !parsed.value.is_array()) return std::nullopt;
  std::vector<std::string> out;
  for (const json::Value& item : parsed.value.items()) {
    if (!item.is_string()) return std::nullopt;
    out.push_back(item.text());
  }
  return out;
}

// A bare "--" or "-- x" ends the flags. For "--from=build /a /b", flags is ["--from=build"] and
// arguments is "/a /b".
void split_flags(std::string_view rest, Instruction& instruction) {
  for (;;) {
    rest = trim_left(rest);
    if (!rest.starts_with("--") || rest.size() == 2 || is_blank(rest[2])) break;
    size_t end = 0;
    while (end < rest.size() && !is_blank(rest[end])) ++end;
    instruction.flags.emplace_back(rest.substr(0, end));
    rest.remove_prefix(end);
  }
  instruction.arguments = std::string(trim(rest));
}

}  // namespace

Document parse(std::string_view text) {
  Document doc;
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  const std::vector<std::string_view> lines = split_lines(text);
  size_t i = read_directives(lines, doc.escape);
  while (i < lines.size()) {
    if (is_comment_or_blank(lines[i])) {
      ++i;
      continue;
    }
    // The limit is checked only when another instruction would start, so exactly kMaxInstructions
    // instructions followed by comments are not marked truncated.
    if (doc.instructions.size() >= kMaxInstructions) {
      doc.truncated = true;
      break;
    }
    Instruction instruction;
    instruction.start_line = static_cast<uint32_t>(i + 1);
    std::string logical;
    bool first = true;
    // A line whose trimmed end is the escape loses it, and the next line is appended without a
    // separator: "RUN a \" then "  b" gives "RUN a   b". A continuation that reaches the end of
    // the text ends the instruction there.
    while (i < lines.size()) {
      const std::string_view line = lines[i];
      // Comment and empty lines inside a continued instruction are dropped.
      if (!first && is_comment_or_blank(line)) {
        ++i;
        continue;
      }
      first = false;
      instruction.end_line = static_cast<uint32_t>(i + 1);
      ++i;
      const std::string_view stripped = trim_right(line);
      if (!stripped.empty() && stripped.back() == doc.escape) {
        logical.append(stripped.substr(0, stripped.size() - 1));
        continue;
      }
      logical.append(line);
      break;
    }
    const std::string_view body = trim_left(logical);
    size_t word_end = 0;
    while (word_end < body.size() && !is_blank(body[word_end])) ++word_end;
    const std::string_view word = body.substr(0, word_end);
    // A line whose first word is not all letters is dropped with its continuation lines; i already
    // points past them.
    if (!is_keyword(word)) continue;
    instruction.keyword = word;
    for (char& c : instruction.keyword) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    split_flags(body.substr(word_end), instruction);
    instruction.exec_form = exec_form(instruction.arguments);
    if (!instruction.exec_form &&
        (instruction.keyword == "RUN" || instruction.keyword == "COPY" || instruction.keyword == "ADD")) {
      // Bodies are read one after another from the line after the instruction, in the order of
      // their starts. A body with no delimiter line runs to the end of the text. Leading tabs are
      // stripped before the delimiter test too.
      for (const HeredocStart& start : heredoc_starts(instruction.arguments)) {
        Heredoc heredoc{start.delimiter, {}, !start.quoted};
        while (i < lines.size()) {
          std::string_view line = lines[i++];
          if (start.strip_tabs) {
            while (!line.empty() && line.front() == '\t') line.remove_prefix(1);
          }
          instruction.end_line = static_cast<uint32_t>(i);
          if (line == start.delimiter) break;
          heredoc.body.append(line);
          heredoc.body.push_back('\n');
        }
        instruction.heredocs.push_back(std::move(heredoc));
      }
    }
    doc.instructions.push_back(std::move(instruction));
  }
  return doc;
}

// The first flag whose name is exactly `name` followed by "=" wins: "--from=build" gives "build",
// while "--from" or "--fromx=1" gives nothing.
std::optional<std::string> flag_value(const Instruction& instruction, std::string_view name) {
  for (const std::string& flag : instruction.flags) {
    std::string_view f = flag;
    f.remove_prefix(2);
    if (f.starts_with(name) && f.size() > name.size() && f[name.size()] == '=') {
      return std::string(f.substr(name.size() + 1));
    }
  }
  return std::nullopt;
}

}  // namespace tessan::dockerfile
