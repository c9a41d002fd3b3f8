// The module-level functions `scan` and `analyze`, and the private hooks
// the tests use to reach the result classes and the failure boundary.
#pragma once

#include "binding/ref.h"

namespace tessan::binding {

extern PyMethodDef scan_def;
extern PyMethodDef analyze_def;
extern PyMethodDef sample_result_def;
extern PyMethodDef fail_analysis_def;

}  // namespace tessan::binding
