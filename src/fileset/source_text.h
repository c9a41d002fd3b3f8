// The text of a source file as its language's runtime reads it, for the
// searches and the entry-point resolvers: never dropped in silence for a
// byte that is not UTF-8.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "fileset/file_set.h"

namespace tessan::fileset {

/// A Python module decoded by its PEP 263 coding declaration (UTF-8 by
/// default, invalid sequences as U+FFFD). Nothing when the file is
/// unavailable, or when its coding cannot be decoded: then the set notes it
/// as unusable, so that the result names it.
std::optional<std::string> read_python_source(const FileSet& files, std::string_view path);

/// A JavaScript or TypeScript source as Node reads it: UTF-8, each invalid
/// sequence as U+FFFD. Nothing when the file is unavailable.
std::optional<std::string> read_script_source(const FileSet& files, std::string_view path);

}  // namespace tessan::fileset
