// What a Go source file says without being parsed as Go: its package name,
// whether it starts an HTTP server, and the paths it embeds.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tessan::ecosystems::go {

struct GoSourceFacts {
  std::string package;
  bool listens = false;
  /// `//go:embed` patterns cut before their first wildcard, relative to the
  /// file's directory, `all:` removed.
  std::vector<std::string> embeds;
};

GoSourceFacts read_source_facts(std::string_view text);

}  // namespace tessan::ecosystems::go
