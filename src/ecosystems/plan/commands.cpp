/*
 * Builds `model::Command` records for a deploy plan, with small word and path helpers.
 * `command_of_words` quotes each literal word through `shell_quote`, so `command` and `argv` hold
 * the same words. `command_of_text` keeps shell text as written and derives `argv` from it. The
 * helpers only handle strings.
 */
#include "ecosystems/plan/commands.h"

#include "ecosystems/assembly/node_conversion.h"

namespace tessan::ecosystems::plan {

namespace {

// Letters, digits and `@%+=:,./_-` are plain; any other byte, including non-ASCII and white space,
// forces quoting.
bool is_plain(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::string_view("@%+=:,./_-").find(c) != std::string_view::npos;
}

}  // namespace

std::string shell_quote(std::string_view word) {
  // An empty word is not plain, so it becomes `''` and stays one argument.
  bool plain = !word.empty();
  for (char c : word) plain = plain && is_plain(c);
  // `=` in a first word would read as an assignment; `~` and `#` are not
  // plain, so no other first character is special.
  if (plain) return std::string(word);
  std::string out = "'";
  for (char c : word) {
    // Nothing escapes inside single quotes, so a quote ends the string, adds an escaped quote and
    // reopens it: `it's` becomes `'it'\''s'`.
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  out += '\'';
  return out;
}

model::Command command_of_words(std::vector<std::string> words, std::string cwd, std::string_view source,
                                std::optional<std::string> source_path) {
  model::Command command;
  for (const std::string& word : words) {
    // Words are joined by single spaces. They are moved into `argv` only after this loop, because
    // quoting reads them.
    if (!command.command.empty()) command.command += ' ';
    command.command += shell_quote(word);
  }
  command.argv = std::move(words);
  command.cwd = std::move(cwd);
  command.source = std::string(source);
  command.source_path = std::move(source_path);
  return command;
}

model::Command command_of_text(std::string text, std::string cwd, std::string_view source,
                               std::optional<std::string> source_path) {
  model::Command command;
  // A NUL byte ends an argument for every program that could receive it.
  if (text.find('\0') == std::string::npos) command.argv = assembly::build_script_argv(text);
  command.command = std::move(text);
  command.cwd = std::move(cwd);
  command.source = std::string(source);
  command.source_path = std::move(source_path);
  return command;
}

std::vector<std::string> split_words(std::string_view text) {
  std::vector<std::string> words;
  size_t pos = 0;
  while (pos < text.size()) {
    // Only a space separates words, and runs of spaces give no empty words: "a  b\tc" gives {"a",
    // "b\tc"}.
    size_t end = text.find(' ', pos);
    if (end == std::string_view::npos) end = text.size();
    if (end > pos) words.emplace_back(text.substr(pos, end - pos));
    pos = end + 1;
  }
  return words;
}

std::string relative_to(std::string_view path, std::string_view dir) {
  if (dir == "." || dir.empty()) return std::string(path);
  // Needs a `/` right after `dir`, so "apps/webx" is not taken as under "apps/web"; a path equal
  // to `dir` comes back unchanged.
  if (path.size() > dir.size() && path.starts_with(dir) && path[dir.size()] == '/') {
    return std::string(path.substr(dir.size() + 1));
  }
  return std::string(path);
}

std::string join_dir(std::string_view dir, std::string_view path) {
  while (path.starts_with("./")) path.remove_prefix(2);
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  if (path == "." || path.empty()) return std::string(dir.empty() ? "." : dir);
  if (dir.empty() || dir == ".") return std::string(path);
  return std::string(dir) + "/" + std::string(path);
}

}  // namespace tessan::ecosystems::plan
