// Small readers for line-oriented manifests (go.mod, Gemfile, Gradle build
// scripts, mix.exs, pubspec.yaml). None interprets the language the file is
// written in; each looks at one line at a time, so any input is read in
// time linear in its length.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

namespace tessan::ecosystems::stacks {

/// The lines of `text`, without their line ends.
std::vector<std::string_view> lines_of(std::string_view text);

/// `line` without leading and trailing spaces and tabs.
std::string_view trim(std::string_view line);

/// `line` cut before the first `marker` that is not inside a quoted string.
std::string_view before_comment(std::string_view line, std::string_view marker);

/// The text of the first quoted string ("..." or '...') at or after `from`,
/// with the position after its closing quote.
struct Quoted {
  std::string_view text;
  size_t end = 0;
};
std::optional<Quoted> quoted_at(std::string_view line, size_t from = 0);

/// Every quoted string of the line, in order.
std::vector<std::string_view> quoted_strings(std::string_view line);

/// The first word of a line and the rest after spaces.
struct Words {
  std::string_view first;
  std::string_view rest;
};
Words split_first_word(std::string_view line);

}  // namespace tessan::ecosystems::stacks
