/*
 * Reads a command text in one pass with a simplified form of POSIX shell quoting. Scan splits the
 * text into simple commands at operators and notes any character that would need a real shell.
 * argv_of accepts only one simple command with no such feature and no leading assignment, and
 * command_text goes back from words to text by quoting. simple_commands strips leading assignments
 * and `exec` from every command the scan found.
 */
#include "ecosystems/deploy/command_words.h"

#include <cctype>

namespace tessan::ecosystems::deploy {

namespace {

// Once this many commands exist, no new one is started and later words join the last command.
constexpr size_t kMaxSimpleCommands = 64;

// Example: "PORT=8000" is an assignment; "1X=2", "=x" and "A-B=c" are not.
bool is_assignment(std::string_view word) {
  const size_t eq = word.find('=');
  if (eq == 0 || eq == std::string_view::npos) return false;
  if (std::isdigit(static_cast<unsigned char>(word[0]))) return false;
  for (size_t i = 0; i < eq; ++i) {
    if (!std::isalnum(static_cast<unsigned char>(word[i])) && word[i] != '_') return false;
  }
  return true;
}

/// The words of each simple command, whether a shell operator or expansion
/// stands outside single quotes, and whether a quote is left open.
struct Scan {
  // Starts with one empty command so the lambdas can always use back().
  std::vector<std::vector<std::string>> commands{{}};
  bool needs_shell = false;
  bool open_quote = false;
};

Scan scan(std::string_view text) {
  Scan out;
  std::string word;
  bool in_word = false;
  char quote = 0;
  auto end_word = [&] {
    if (in_word) out.commands.back().push_back(std::move(word));
    word.clear();
    in_word = false;
  };
  auto end_command = [&] {
    end_word();
    // An empty last command is reused, so "a && b" splits at the first '&' only and gives ["a"],
    // ["b"].
    if (!out.commands.back().empty() && out.commands.size() < kMaxSimpleCommands) out.commands.emplace_back();
  };
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quote == '\'') {
      if (c == '\'') quote = 0;
      else word.push_back(c);
      continue;
    }
    if (quote == '"') {
      if (c == '"') quote = 0;
      else if (c == '$' || c == '`') {
        out.needs_shell = true;
        word.push_back(c);
      } else if (c == '\\' && i + 1 < text.size() && std::string_view("$`\"\\").find(text[i + 1]) != std::string_view::npos) {
        word.push_back(text[++i]);
      } else {
        word.push_back(c);
      }
      continue;
    }
    switch (c) {
      case ' ':
      case '\t':
        end_word();
        break;
      case '\n':
      case '\r':
      case ';':
      case '|':
      case '&':
        out.needs_shell = true;
        end_command();
        break;
      case '\'':
      case '"':
        // Opening a quote starts a word, so '' yields one empty word instead of none.
        quote = c;
        in_word = true;
        break;
      case '\\':
        in_word = true;
        // A trailing backslash with nothing after it is dropped.
        if (i + 1 < text.size()) word.push_back(text[++i]);
        break;
      case '<':
      case '>':
      case '(':
      case ')':
      case '`':
      case '$':
      case '*':
      case '?':
      case '[':
        out.needs_shell = true;
        in_word = true;
        word.push_back(c);
        break;
      case '~':
        // A tilde expands only at the start of a word, so "a~b" needs no shell.
        if (!in_word) out.needs_shell = true;
        in_word = true;
        word.push_back(c);
        break;
      default:
        in_word = true;
        word.push_back(c);
    }
  }
  end_word();
  // Drops the trailing empty command left by text such as "a;".
  if (out.commands.back().empty()) out.commands.pop_back();
  out.open_quote = quote != 0;
  return out;
}

bool needs_quotes(std::string_view word) {
  // An empty word must be quoted to survive as ''.
  if (word.empty()) return true;
  for (char c : word) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && std::string_view("@%+=:,./_-").find(c) == std::string_view::npos) {
      return true;
    }
  }
  return false;
}

}  // namespace

std::optional<std::vector<std::string>> argv_of(std::string_view text) {
  Scan s = scan(text);
  // Empty or blank text has no command, so it gives nothing as well.
  if (s.needs_shell || s.open_quote || s.commands.size() != 1) return std::nullopt;
  // `NAME=value cmd` sets a variable; a quoted `'NAME=value'` is a word.
  const size_t begin = text.find_first_not_of(" \t");
  std::string_view first = begin == std::string_view::npos ? std::string_view() : text.substr(begin);
  first = first.substr(0, first.find_first_of(" \t"));
  if (is_assignment(first)) return std::nullopt;
  return std::move(s.commands.front());
}

std::string command_text(const std::vector<std::string>& argv) {
  std::string out;
  for (const std::string& word : argv) {
    if (!out.empty()) out.push_back(' ');
    if (!needs_quotes(word)) {
      out += word;
      continue;
    }
    // An embedded quote closes the quoting, adds an escaped quote and reopens: it's becomes
    // 'it'\''s'.
    out.push_back('\'');
    for (char c : word) {
      if (c == '\'') out += "'\\''";
      else out.push_back(c);
    }
    out.push_back('\'');
  }
  return out;
}

std::vector<std::vector<std::string>> simple_commands(std::string_view text) {
  std::vector<std::vector<std::string>> out;
  for (std::vector<std::string>& words : scan(text).commands) {
    size_t skip = 0;
    while (skip < words.size() && (is_assignment(words[skip]) || words[skip] == "exec")) ++skip;
    if (skip < words.size()) out.emplace_back(words.begin() + static_cast<std::ptrdiff_t>(skip), words.end());
  }
  return out;
}

}  // namespace tessan::ecosystems::deploy
