/*
 * Reads a Gemfile as text without running it, one trimmed line at a time with '#' comments
 * removed. A stack of open do-blocks lets each gem line take the group of its nearest enclosing
 * `group` block. Only the first `ruby` line with a quoted version, `gemspec` lines and `gem` lines
 * whose first argument is a quoted literal are recorded. Other block openers and `end` lines only
 * push and pop the stack.
 */
#include "ecosystems/ruby/gemfile.h"

#include <cctype>

#include "ecosystems/stacks/line_reader.h"

namespace tessan::ecosystems::ruby {

namespace {

/// The symbols of `group :development, :test do`, joined by ",".
std::string group_names(std::string_view rest) {
  std::string out;
  size_t pos = 0;
  // "group :development, :test do" yields "development,test"; a ':' followed by no word character
  // adds nothing.
  while ((pos = rest.find(':', pos)) != std::string_view::npos) {
    size_t end = ++pos;
    while (end < rest.size() && (std::isalnum(static_cast<unsigned char>(rest[end])) || rest[end] == '_')) ++end;
    if (end > pos) {
      if (!out.empty()) out += ',';
      out += rest.substr(pos, end - pos);
    }
    pos = end;
  }
  // A group written without symbols, such as one with string names, falls back to "default".
  return out.empty() ? std::string("default") : out;
}

bool opens_block(std::string_view code) {
  // Matches a block opener either at the end of the line or followed by block parameters, as in
  // "do |x|".
  return code.ends_with(" do") || code.find(" do |") != std::string_view::npos;
}

}  // namespace

Gemfile read_gemfile(std::string_view text) {
  Gemfile gemfile;
  // Open blocks, innermost last; a group's names, or "" for another block.
  std::vector<std::string> blocks;
  for (std::string_view raw : stacks::lines_of(text)) {
    const std::string_view code = stacks::trim(stacks::before_comment(raw, "#"));
    const stacks::Words words = stacks::split_first_word(code);
    // An `end` with no open block is ignored rather than underflowing the stack.
    if (code == "end") {
      if (!blocks.empty()) blocks.pop_back();
      continue;
    }
    if (words.first == "group" && opens_block(code)) {
      blocks.push_back(group_names(words.rest));
      continue;
    }
    // Other blocks push "" so that their `end` pops the right entry, while the group lookup skips
    // them.
    if (opens_block(code)) {
      blocks.emplace_back();
      continue;
    }
    // `ruby file: ".ruby-version"` is skipped, because that file is read separately as a pin.
    if (words.first == "ruby" && !gemfile.ruby && !words.rest.starts_with("file:")) {
      if (auto q = stacks::quoted_at(words.rest)) gemfile.ruby = std::string(q->text);
      continue;
    }
    if (words.first == "gemspec") {
      gemfile.gemspec = true;
      continue;
    }
    if (words.first != "gem") continue;
    const auto strings = stacks::quoted_strings(words.rest);
    // `gem "name", ...`: a name computed by code is not read.
    if (strings.empty() || !(words.rest.starts_with('"') || words.rest.starts_with('\''))) continue;
    Gem gem;
    gem.name = std::string(strings.front());
    for (size_t i = 1; i < strings.size(); ++i) {
      // Only version strings: a later `require: "x"` or `github: "a/b"` is no requirement.
      const std::string_view s = strings[i];
      // For `gem "rails", "~> 7.1", ">= 7.1.2", require: "x"` the requirement becomes "~> 7.1, >=
      // 7.1.2"; "x" has no digit, and a `github: "a/b"` value is refused for its slash.
      const bool version = !s.empty() && s.find_first_of("0123456789") != std::string_view::npos &&
                           s.find('/') == std::string_view::npos;
      if (!version) continue;
      if (!gem.requirement.empty()) gem.requirement += ", ";
      gem.requirement += s;
    }
    gem.group = "default";
    // Searching from the innermost block gives a gem inside `platforms :jruby do` within `group
    // :test do` the group "test".
    for (auto it = blocks.rbegin(); it != blocks.rend(); ++it) {
      if (!it->empty()) {
        gem.group = *it;
        break;
      }
    }
    gemfile.gems.push_back(std::move(gem));
  }
  return gemfile;
}

}  // namespace tessan::ecosystems::ruby
