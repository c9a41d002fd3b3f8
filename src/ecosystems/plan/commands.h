// Commands of a deploy plan: built from words that need no shell, or taken
// from a text written for one.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/records.h"

namespace tessan::ecosystems::plan {

/// `word` as a POSIX shell reads it back unchanged: as it is when it holds
/// only characters no shell treats specially, else in single quotes.
std::string shell_quote(std::string_view word);

/// A command of literal words: `argv` holds them, `command` their quoted
/// text.
model::Command command_of_words(std::vector<std::string> words, std::string cwd, std::string_view source,
                                std::optional<std::string> source_path = std::nullopt);

/// A command written for a shell (a package script, a deploy file's line):
/// `argv` only when the text is a plain list of words.
model::Command command_of_text(std::string text, std::string cwd, std::string_view source,
                               std::optional<std::string> source_path = std::nullopt);

/// The words of `text` separated by spaces.
std::vector<std::string> split_words(std::string_view text);

/// `path` relative to the directory `dir` ("." for the root) when it lies
/// below it, else unchanged.
std::string relative_to(std::string_view path, std::string_view dir);

/// `dir` joined to the relative `path`, "." standing for the root;
/// "." and "./" prefixes of `path` dropped.
std::string join_dir(std::string_view dir, std::string_view path);

}  // namespace tessan::ecosystems::plan
