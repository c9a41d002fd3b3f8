// What the Flask and Django entrypoint resolvers share: reading a candidate
// module through the file set, and turning a found application object into
// a deploy target.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ecosystems/python/frameworks/candidates.h"
#include "ecosystems/python/frameworks/detection.h"
#include "ecosystems/python/modules/module_analysis.h"

namespace tessan::ecosystems::python::frameworks {

/// A found application object.
struct FoundApp {
  std::string path;         ///< the module file, relative to the scan root
  std::string module;       ///< dotted module name
  std::string attribute;
  std::string import_root;  ///< "." for the scan root
  std::string kind;         ///< "wsgi" or "asgi"
  std::string source;       ///< "hint", "flask-app" or "inferred"
  bool is_factory = false;
  Rank rank = Rank::other_instance;  ///< where the ranking put it
  std::vector<model::Evidence> evidence;
};

/// Reads and analyses the module file `path` (relative to the scan root) for
/// `app_class`, allowing it for upload first so that an inventory's caller
/// is asked for it. Nothing when it is not listed or does not read (yet).
/// Its syntax errors are appended to `diagnostics` as `TS200`.
std::optional<modules::ModuleAnalysis> read_module(const fileset::FileSet& files, const std::string& path,
                                                   const modules::AppClass& app_class,
                                                   std::vector<model::Diagnostic>& diagnostics);

/// A caller's `module:attribute` (or, where `bare_module` holds, `module`
/// alone) split into its parts; the attribute may end in `()` (a factory
/// called without arguments, as some launchers accept). Nothing when the
/// text has no such form.
struct AppReference {
  std::string module;
  std::string attribute;  ///< empty when only the module was given
  bool called = false;    ///< written as a call, `name(...)`
};
std::optional<AppReference> parse_app_reference(std::string_view text, bool bare_module);

/// A "config-entrypoint" evidence: "validated {} entrypoint `{}`".
model::Evidence config_evidence(std::string path, std::string_view source, std::string_view entrypoint);

/// Adds a deploy target for `framework` with the found application to
/// `result`: its evidence is the detector's own evidence followed by the
/// evidence of the find.
void add_app_target(std::string_view framework, std::string_view confidence, FoundApp found, DetectorResult& result);

}  // namespace tessan::ecosystems::python::frameworks
