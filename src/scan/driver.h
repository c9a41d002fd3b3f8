// The driver: one call of `scan` or `analyze` becomes one ScanResult.
// Everything here runs without the interpreter lock and raises nothing but
// model::InternalError (an invariant failure) and std::bad_alloc.
#pragma once

#include <string>

#include "fileset/file_set.h"
#include "model/records.h"
#include "scan/options.h"

namespace tessan::scan {

/// Analyses the directory `root` (file-system bytes, as the caller gave it).
model::ScanResult scan(const std::string& root, const ScanOptions& options);

/// Analyses a caller-supplied inventory.
model::ScanResult analyze(const fileset::FileSet& files, bool inventory_complete, bool python, bool node);

/// The common core of both.
model::ScanResult scan_fileset(const fileset::FileSet& files, const ScanOptions& options, std::string root,
                               std::string upload_root, std::string scan_origin);

/// Adds what only `analyze` needs: the request batch, status, completeness.
model::ScanResult finish_virtual_result(model::ScanResult result, const fileset::FileSet& files,
                                        bool inventory_complete);

}  // namespace tessan::scan
