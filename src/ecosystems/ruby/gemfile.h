// A Gemfile read line by line. It is Ruby code, never run: only the
// `ruby` line and the literal `gem` lines are read, with the `group`
// block each sits in.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessan::ecosystems::ruby {

struct Gem {
  std::string name;
  std::string requirement;  ///< the version strings, joined by ", "
  std::string group;        ///< "default" or the group's names, joined by ","
};

struct Gemfile {
  std::optional<std::string> ruby;
  std::vector<Gem> gems;
  /// A `gemspec` line: the Gemfile serves a gem's own development.
  bool gemspec = false;
};

Gemfile read_gemfile(std::string_view text);

}  // namespace tessan::ecosystems::ruby
