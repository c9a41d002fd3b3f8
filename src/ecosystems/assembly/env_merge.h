// One record per environment variable of an application, whatever number of
// places read it or declare it.
#pragma once

#include <vector>

#include "model/records.h"

namespace tessan::ecosystems::assembly {

/// Merges the variable reads and declarations of one application. Records
/// that share a name are one variable; names compare exactly, or with ASCII
/// letters folded when either record matches names case-insensitively.
/// The merged record:
/// - `origin_*`, `source` and `confidence` come from the first code read in
///   (path, line, column) order, or from the first example-file entry when
///   no code reads the variable; when both exist `source` gets the suffix
///   "+env-example";
/// - `required` when some code read requires it, `case_sensitive` when some
///   code read matches names exactly, `has_default` and
///   `default_is_computed` when some record says so;
/// - `value_kind`: the first kind more specific than "string" among the code
///   reads, else "string" when code reads it, else "unknown";
/// - `confidence`: the best of its records ("high" over "medium" over "low");
/// - `names`: every name of its records, sorted byte-wise, where a name only
///   case-insensitive readers gave is dropped when another name equals it
///   with ASCII letters folded (the first in byte order stands).
/// The result is sorted by first name, byte-wise and stably.
std::vector<model::EnvVar> merge_env_vars(std::vector<model::EnvVar> records);

}  // namespace tessan::ecosystems::assembly
