// Resolving the caller's `application_dir` against the file set.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "fileset/file_set.h"
#include "model/records.h"

namespace tessan::scan {

/// Either the directory of the file set the caller meant ("" for the
/// effective root), or the diagnostic that explains why there is none.
struct ApplicationDirOutcome {
  std::optional<std::string> filter;
  std::optional<model::Diagnostic> diagnostic;
};

/// `requested` is taken relative to the directory the scan started from,
/// `scan_origin` ("." when that is the effective root).
ApplicationDirOutcome resolve_application_dir(std::string_view requested, std::string_view scan_origin,
                                              const fileset::FileSet& files);

}  // namespace tessan::scan
