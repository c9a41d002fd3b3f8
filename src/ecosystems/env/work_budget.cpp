/*
 * Builds the TS603 info diagnostic of a spent work budget, showing an empty path as the root ".".
 */
#include "ecosystems/env/work_budget.h"

#include <string>

#include "diag/diagnostics.h"

namespace tessan::ecosystems::env {

model::Diagnostic work_budget_diagnostic(std::string_view path, std::string_view what) {
  return diag::of("TS603", {what}, path.empty() ? std::string(".") : std::string(path));
}

}  // namespace tessan::ecosystems::env
