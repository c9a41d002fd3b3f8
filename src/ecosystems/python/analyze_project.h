// Analysis of one Python project directory: its manifests and declared
// dependencies, package manager, frameworks, version checks and
// diagnostics, as one Project record.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "ecosystems/env/sources.h"
#include "ecosystems/python/frameworks/declared_target.h"
#include "ecosystems/python/project.h"
#include "ecosystems/runtime/runtime_pins.h"
#include "fileset/file_set.h"

namespace tessan::ecosystems::python {

/// Analyses the project in `dir` ("" for the root). `entrypoint` is the
/// caller's entrypoint option when it applies to this project. `pins`
/// serves every project of `files`, and so does `manifests` when given.
Project analyze_project(const fileset::FileSet& files, std::string_view dir,
                        const std::optional<std::string>& entrypoint, runtime::PinIndex& pins,
                        const ecosystems::env::ManifestDirs* manifests = nullptr,
                        std::span<const frameworks::DeclaredTarget> declared = {});
/// Whether a framework makes the project an application (its variables are
/// searched only then).
bool makes_application(const Project& project);

/// The same for a single project.
Project analyze_project(const fileset::FileSet& files, std::string_view dir,
                        const std::optional<std::string>& entrypoint);

}  // namespace tessan::ecosystems::python
