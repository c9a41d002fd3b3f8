// The parsers of the two syntaxes. Each returns the parsed pattern or the
// error text of its dialect.
#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "lib/glob/tokens.h"

namespace tessan::glob {

/// Path dialect: `?`, `*`, `**`, classes (`!` or `^` negates), `{a,b}`
/// alternatives (not nested), `\` escapes. A `**` that is not a whole
/// component acts as `*`.
std::variant<Parsed, std::string> parse_path_glob(std::string_view pattern);

/// Workspace dialect: `?`, `*`, `**` only as a whole component, `[...]` and
/// `[!...]` classes; no alternatives or escapes.
std::variant<Parsed, std::string> parse_workspace_glob(std::string_view pattern);

}  // namespace tessan::glob
