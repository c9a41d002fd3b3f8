// Static resolution of the object an ASGI server would serve for a FastAPI
// project: which module, which attribute, instance or factory, and the
// directory from which the module is importable. `validate_entrypoint`
// checks an explicitly named entrypoint; `resolve_project` searches the
// project the way a convention-based launcher would, then a little further.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "ecosystems/python/frameworks/candidates.h"
#include "ecosystems/python/frameworks/declared_validation.h"
#include "ecosystems/python/frameworks/fastapi/entrypoint_module.h"
#include "ecosystems/python/modules/module_paths.h"
#include "fileset/file_set.h"
#include "model/records.h"

namespace tessan::ecosystems::python::frameworks::fastapi {

/// How an app was found; the detector maps it to the entrypoint's source and
/// to the confidence penalties.
enum class Origin : uint8_t {
  hint = 1,         ///< the caller's `entrypoint` option
  tool_fastapi = 2, ///< `[tool.fastapi]` `entrypoint` of pyproject.toml
  convention = 3,   ///< where a convention-based launcher looks
  search = 4,       ///< only by the wider static search
  deploy_file = 5,  ///< a start target a deploy file names
};

/// A found app.
struct Resolution {
  std::string path;         ///< the module file, relative to the scan root
  std::string module;       ///< dotted module name
  std::string attribute;
  std::string import_root;  ///< "." for the scan root
  std::vector<model::Evidence> evidence;
  std::vector<model::Diagnostic> diagnostics;
  bool is_factory = false;
  Origin origin = Origin::search;
  Rank rank = Rank::other_instance;
};

/// What `resolve_project` found.
struct SearchOutcome {
  std::vector<model::Diagnostic> diagnostics;  ///< project-level: syntax errors of the modules read
  std::vector<model::Evidence> evidence;       ///< project-level: "filename-convention"
  std::optional<Resolution> resolution;
  bool router_seen = false;   ///< APIRouter usage seen; false when an app was found
  bool fastapi_seen = false;  ///< some module read imports `fastapi`
  std::vector<std::string> needs_arguments;  ///< `module:factory` of factories left out for their parameters
};

using modules::module_location;
using modules::ModuleLocation;

/// The app of one analysed module, if it has one: an app instance, else
/// (for a package `__init__.py`) an app re-exported one level deep, else a
/// factory. `relative` is the module's path relative to `dir`.
std::optional<Resolution> find_app(const fileset::FileSet& files, std::string_view dir, std::string_view relative,
                                   const ModuleAnalysis& analysis, Origin origin);

using modules::module_files;
using modules::ModuleFile;

/// Searches the project in `dir` ("" for the scan root) for its app.
/// The caller's hinted scripts are searched last, and only with `hinted`:
/// a project that does not declare FastAPI is searched by convention alone,
/// so its answer does not depend on whether another project turned script
/// discovery on first.
SearchOutcome resolve_project(const fileset::FileSet& files, std::string_view dir, bool hinted = true);

/// Checks the start target a deploy file names against the project in
/// `dir`: the resolution, or why it is no FastAPI application.
std::variant<Resolution, std::string> validate_declared(const fileset::FileSet& files, std::string_view dir,
                                                       const DeclaredTarget& target);

/// Checks an explicit entrypoint `module:attribute` of the project in `dir`.
/// `source` is "hint" or "tool-fastapi". Returns the resolution, or the
/// diagnostics that explain why it does not validate.
std::variant<Resolution, std::vector<model::Diagnostic>> validate_entrypoint(const fileset::FileSet& files,
                                                                             std::string_view dir,
                                                                             std::string_view entrypoint,
                                                                             std::string_view source);

}  // namespace tessan::ecosystems::python::frameworks::fastapi
