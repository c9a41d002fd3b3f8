// Absolute paths taken apart lexically, the way the upward search sees the
// directories above a scan root: symbolic links are never resolved, so a
// root reached through a link climbs through the link's own parents.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessan::ecosystems::workspace {

/// The components of `path` made absolute against the working directory,
/// with empty and `.` components dropped and each `..` removing the
/// component before it (`/..` stays `/`). Nothing when `path` is relative
/// and the working directory cannot be had.
std::optional<std::vector<std::string>> absolute_components(std::string_view path);

/// "/" followed by the first `count` components joined with `/`.
std::string join_absolute(const std::vector<std::string>& components, size_t count);

/// The components from `first` on, joined with `/`.
std::string join_relative(const std::vector<std::string>& components, size_t first);

/// `dir` + "/" + `name`, without doubling a trailing `/` of `dir`.
std::string join_path(std::string_view dir, std::string_view name);

}  // namespace tessan::ecosystems::workspace
