// The Python ecosystem's entry point.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ecosystems/env/sources.h"
#include "ecosystems/python/frameworks/declared_target.h"
#include "ecosystems/python/project.h"
#include "ecosystems/runtime/runtime_pins.h"
#include "fileset/file_set.h"

namespace tessan::ecosystems::python {

/// Finds and analyses every Python project of the file set. `filter` (the
/// resolved application_dir, "" for the root) or else `origin` only selects
/// which project receives `entrypoint`.
std::vector<Project> discover(const fileset::FileSet& files, const std::optional<std::string>& filter,
                              std::string_view origin, const std::optional<std::string>& entrypoint);
/// The same, asking `pins` (an index of `files`, which may serve other
/// ecosystems of the same scan) for the runtime pins, and `manifests`, when
/// given, for the projects' own source files. `declared` holds the start
/// targets that deploy files name, each for the project it is tied to.
std::vector<Project> discover(const fileset::FileSet& files, const std::optional<std::string>& filter,
                              std::string_view origin, const std::optional<std::string>& entrypoint,
                              runtime::PinIndex& pins, const ecosystems::env::ManifestDirs* manifests = nullptr,
                              std::span<const frameworks::DeclaredTarget> declared = {});

/// Whether the scan origin lies in the project directory `dir` or below it
/// ("." and "" both stand for the root).
bool origin_matches(std::string_view origin, std::string_view dir);

}  // namespace tessan::ecosystems::python
