// The canonical form of Python distribution names and the splitting of a
// requirement string into name, extras and the rest.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessan::ecosystems::python::norm {

/// PEP 503 name normalisation with three differences: separators at either
/// end vanish, only ASCII letters are lowered, and nothing is trimmed.
/// "Flask_SQLAlchemy" -> "flask-sqlalchemy", "_private_" -> "private".
std::string normalize_name(std::string_view name);

/// A requirement string cut into its parts.
struct SplitRequirement {
  std::string name;                 ///< normalised
  std::vector<std::string> extras;  ///< as written, trimmed, empty ones dropped
  std::string rest;                 ///< specifier, markers, direct reference; trimmed
};

/// Nothing when the text is not a requirement (blank, a comment, an option
/// line, a path or URL, a name with characters outside [A-Za-z0-9._-]).
std::optional<SplitRequirement> split_requirement(std::string_view requirement);

}  // namespace tessan::ecosystems::python::norm
