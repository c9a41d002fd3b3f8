// Checking the start targets deploy files name against the project's
// modules, the way a caller's entrypoint is checked: statically, through the
// file set. Each framework's resolver asks here for the module a target
// names and records why a target is not one of its applications; detection
// reports a target that no framework took.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ecosystems/python/frameworks/declared_target.h"
#include "ecosystems/python/modules/module_analysis.h"
#include "ecosystems/python/modules/module_paths.h"
#include "fileset/file_set.h"
#include "model/records.h"

namespace tessan::ecosystems::python::frameworks {

/// The attribute a declared target names: as written, or the name a WSGI
/// server imports by default (`application`).
std::string declared_attribute(const DeclaredTarget& target);

/// `module:attribute` of a declared target, with `()` for a factory.
std::string declared_text(const DeclaredTarget& target);

/// The files that may hold the module a declared target names: under its
/// own import root, then under the project's (`dir`, `dir/src`), each
/// allowed for upload.
std::vector<modules::ModuleFile> declared_module_files(const fileset::FileSet& files, std::string_view dir,
                                                      const DeclaredTarget& target);

/// Why the server of a declared target cannot serve an application of
/// `framework` speaking `kind` ("asgi" or "wsgi"); nothing when it can or
/// the target does not say which interface its server speaks.
std::optional<std::string> interface_mismatch(const DeclaredTarget& target, std::string_view framework,
                                              std::string_view kind);

/// The "config-entrypoint" evidence of a validated declared target.
model::Evidence declared_evidence(const DeclaredTarget& target);

/// Why one framework's resolver did not take a declared target.
struct DeclaredMiss {
  size_t index;        ///< into the project's declared targets
  std::string reason;  ///< completes "does not resolve: {}"
};

/// The `TS509` for each declared target that no deploy target took, with
/// the first reason a resolver gave; targets no resolver looked at are
/// left alone.
std::vector<model::Diagnostic> unresolved_declared(std::span<const DeclaredTarget> declared,
                                                   const std::vector<DeclaredMiss>& misses,
                                                   const std::vector<std::string>& taken);

}  // namespace tessan::ecosystems::python::frameworks
