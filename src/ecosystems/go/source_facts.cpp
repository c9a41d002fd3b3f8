/*
 * Scans Go source text line by line, without a Go parser, to collect the package name, whether any
 * line calls ListenAndServe or ListenAndServeTLS, and the directory prefixes of `//go:embed`
 * patterns. read_source_facts keeps one piece of state across lines, whether a multi-line block
 * comment is open. It hands each embed directive's argument text to add_embeds, which splits it
 * into tokens and passes each one to fixed_prefix.
 */
#include "ecosystems/go/source_facts.h"

#include "ecosystems/stacks/line_reader.h"

namespace tessan::ecosystems::go {

namespace {

/// The pattern's leading components that hold no wildcard: the directory
/// whose files it embeds.
std::string fixed_prefix(std::string_view pattern) {
  if (pattern.starts_with("all:")) pattern.remove_prefix(4);
  std::string out;
  size_t start = 0;
  while (start < pattern.size()) {
    size_t slash = pattern.find('/', start);
    if (slash == std::string_view::npos) slash = pattern.size();
    const std::string_view part = pattern.substr(start, slash - start);
    // Stops at the first component holding a glob character, so a pattern such as "*.html" yields
    // an empty prefix, which add_embeds then drops.
    if (part.find_first_of("*?[") != std::string_view::npos) break;
    if (!part.empty() && part != ".") {
      if (!out.empty()) out += '/';
      out += part;
    }
    start = slash + 1;
  }
  return out;
}

void add_embeds(GoSourceFacts& facts, std::string_view patterns) {
  while (true) {
    patterns = stacks::trim(patterns);
    if (patterns.empty()) return;
    std::string_view token;
    if (patterns.front() == '"' || patterns.front() == '`') {
      // A quoted token ends at the next matching quote, with no escape handling; an unclosed quote
      // ends the whole directive and drops that token and any after it.
      const size_t close = patterns.find(patterns.front(), 1);
      if (close == std::string_view::npos) return;
      token = patterns.substr(1, close - 1);
      patterns.remove_prefix(close + 1);
    } else {
      const stacks::Words words = stacks::split_first_word(patterns);
      token = words.first;
      patterns = words.rest;
    }
    std::string prefix = fixed_prefix(token);
    if (!prefix.empty()) facts.embeds.push_back(std::move(prefix));
  }
}

}  // namespace

GoSourceFacts read_source_facts(std::string_view text) {
  GoSourceFacts facts;
  bool in_block_comment = false;
  for (std::string_view raw : stacks::lines_of(text)) {
    std::string_view line = stacks::trim(raw);
    if (in_block_comment) {
      const size_t end = line.find("*/");
      if (end == std::string_view::npos) continue;
      in_block_comment = false;
      line = stacks::trim(line.substr(end + 2));
    }
    if (line.starts_with("//go:embed ")) {
      add_embeds(facts, line.substr(11));
      continue;
    }
    if (line.starts_with("/*") && line.find("*/") == std::string_view::npos) {
      in_block_comment = true;
      continue;
    }
    const std::string_view code = stacks::before_comment(line, "//");
    // The first `package` clause wins; later lines cannot overwrite it.
    if (facts.package.empty() && code.starts_with("package ")) {
      facts.package = std::string(stacks::split_first_word(code.substr(8)).first);
    }
    // Any occurrence in the code part of the line counts, whether it is a package function call or
    // a method called on a server value.
    if (code.find("ListenAndServe(") != std::string_view::npos ||
        code.find("ListenAndServeTLS(") != std::string_view::npos) {
      facts.listens = true;
    }
  }
  return facts;
}

}  // namespace tessan::ecosystems::go
