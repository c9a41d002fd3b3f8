// The analysed Python project and its framework deployment facts, as the
// Python ecosystem hands them to assembly.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "ecosystems/runtime/runtime_pins.h"
#include "model/records.h"

namespace tessan::ecosystems::python {

/// A framework deployment found by detection (only FastAPI makes one).
struct DeployTarget {
  std::string framework;
  std::string confidence;  ///< "high", "medium" or "low"
  std::vector<model::Evidence> evidence;
  std::vector<model::Diagnostic> diagnostics;
  std::optional<model::Entrypoint> entrypoint;
  /// Django: the settings module binds `STATIC_ROOT`, so that
  /// `collectstatic` has somewhere to write.
  bool sets_static_root = false;
  /// Frameworks whose application this one serves inside itself (a Django
  /// application mounted in a FastAPI one).
  std::vector<std::string> mounts;
};

struct Project {
  std::string dir;  ///< "." for the root
  std::vector<std::string> frameworks;
  std::vector<std::string> supporting_frameworks;  ///< served inside another framework's application
  std::vector<DeployTarget> deploy_targets;
  std::vector<model::EnvVar> env_vars;
  std::vector<runtime::RuntimePin> version_pins;
  std::optional<std::string> requires_python;
  std::vector<model::Evidence> evidence;
  std::vector<model::Diagnostic> diagnostics;
  std::optional<std::string> name;
  std::optional<model::DependencySet> dependencies;
  bool is_application = true;
};

}  // namespace tessan::ecosystems::python
