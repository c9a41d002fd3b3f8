// Shape checks for the paths and patterns a caller supplies with an
// inventory, and the quoted form that error texts show them in.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tessan::fileset {

/// `text` in double quotes, with `"`, `\` and control characters escaped
/// (`\n`, `\r`, `\t`, `\0`, else `\u{hex}`).
std::string quoted(std::string_view text);

/// Nothing for a normalised repository-relative POSIX path (not empty, no
/// leading `/`, no `\`, no empty, `.` or `..` component), else the error.
std::optional<std::string> validate_relative_path(std::string_view path);

/// Whether a script pattern has an acceptable shape: not empty, no leading
/// `/`, no `\`, no `.` or `..` component (empty components are allowed).
bool is_valid_script_pattern_shape(std::string_view pattern);

}  // namespace tessan::fileset
