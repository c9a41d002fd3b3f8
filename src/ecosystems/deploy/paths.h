// Paths as deploy files write them: relative ones resolved against a
// repository directory, container paths against a working directory.
// Lexical only: nothing on disk is consulted.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tessan::ecosystems::deploy {

/// `path` resolved against the repository directory `base` (file-set
/// notation: "" for the root, no leading or trailing `/`); a leading `/`
/// starts again from the root. Nothing when `..` climbs above the root.
std::optional<std::string> repository_path(std::string_view base, std::string_view path);

/// `path` resolved against the absolute container directory `workdir`:
/// an absolute path, normalised ("/" for the root).
std::string container_path(std::string_view workdir, std::string_view path);

/// The part of the absolute `path` below `dir` ("" when equal), or nothing
/// when it does not lie there.
std::optional<std::string_view> below(std::string_view path, std::string_view dir);

/// The directory of a file-set path ("" at the root).
std::string_view parent_dir(std::string_view path);

/// "." for the root, else the directory itself: the notation of records.
std::string record_dir(std::string_view dir);

}  // namespace tessan::ecosystems::deploy
