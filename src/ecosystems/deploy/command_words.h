// Commands as a POSIX shell reads them, as far as deploy files need:
// whether a text needs a shell at all, its words when it does not, and the
// simple commands a text chains, for recognising what they run.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessan::ecosystems::deploy {

/// The words of `text` when it runs without a shell: nothing when it holds,
/// outside single quotes, a pipe, `&`, `;`, a redirection, parentheses, a
/// backquote or `$` expansion, a glob character or `~` outside quotes, a
/// line break, or a leading variable assignment; or when a quote is left open.
std::optional<std::vector<std::string>> argv_of(std::string_view text);

/// The text a person would type for `argv`: words that need it are single-quoted.
std::string command_text(const std::vector<std::string>& argv);

/// The simple commands of `text` (split at `&&`, `||`, `;`, `|` and line
/// breaks outside quotes), each as its words with quotes removed and
/// leading `NAME=value` assignments and `exec` dropped. At most 64.
std::vector<std::vector<std::string>> simple_commands(std::string_view text);

}  // namespace tessan::ecosystems::deploy
