// The FastAPI deploy target of a project: the app object found through the
// caller's entrypoint, `[tool.fastapi]` or the project search, and how far
// a deployment may trust it.
#pragma once

#include <string_view>

#include "ecosystems/python/frameworks/detection.h"
#include "ecosystems/python/frameworks/fastapi/entrypoint.h"

namespace tessan::ecosystems::python::frameworks::fastapi {

/// Lets a caller-supplied inventory upload the files that an explicit
/// `module:attribute` entrypoint may point to, under the project and under
/// its `src` directory. Without a `:` nothing is allowed.
void allow_entrypoint_scripts(const fileset::FileSet& files, std::string_view dir, std::string_view entrypoint);

/// "high", "medium" or "low" for an app found in a project that declares
/// FastAPI (`declared`) on the evident install path or not (`on_path`).
std::string_view app_confidence(bool declared, bool on_path, const Resolution& resolution);

/// Finds the project's app and adds what was learnt to `result`: the deploy
/// target (with or without an entrypoint), the search's evidence and the
/// diagnostics of every source tried.
void add_deploy_target(const Context& context, bool declared, bool on_path, DetectorResult& result);

}  // namespace tessan::ecosystems::python::frameworks::fastapi
