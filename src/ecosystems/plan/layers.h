// What an ecosystem contributes to a plan before precedence decides.
#pragma once

#include <vector>

#include "ecosystems/plan/precedence.h"
#include "model/records.h"

namespace tessan::ecosystems::plan {

struct EcosystemPlan {
  /// The package's own scripts (Node); empty for ecosystems without them.
  PlanLayer scripts;
  /// What the package manager and the framework do unaided.
  PlanLayer defaults;
  std::vector<model::Evidence> evidence;
  std::vector<model::Diagnostic> diagnostics;
  /// Diagnostics about the defaults' start command: they stand only when
  /// that command is the one chosen.
  std::vector<model::Diagnostic> start_diagnostics;
};

}  // namespace tessan::ecosystems::plan
