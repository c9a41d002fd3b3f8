// Which package manager a Python project is evidently managed with.
#pragma once

#include <string_view>

#include "ecosystems/python/manifest.h"

namespace tessan::ecosystems::python {

/// "poetry", "pdm", "pipenv", "uv", "pip" or "unknown". `pyproject` is the
/// parsed pyproject.toml, or null when there is none or it did not parse.
std::string_view infer_package_manager(const manifest::PyProject* pyproject, const manifest::ProjectFiles& files);

}  // namespace tessan::ecosystems::python
