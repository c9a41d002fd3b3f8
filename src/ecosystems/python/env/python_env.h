// The environment variables a Python project reads, found statically in
// its own modules and its example environment files.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "ecosystems/env/sources.h"
#include "fileset/file_set.h"
#include "model/records.h"

namespace tessan::ecosystems::python::env {

struct PythonEnvScan {
  std::vector<model::EnvVar> reads;  ///< one record per read, not yet merged
  std::vector<model::Diagnostic> diagnostics;
};

/// Reads the project's own `.py` modules below `dir` ("" or "." for the
/// root) within the per-application budget, and its example environment
/// files. The modules that decide the variables are read first, so that a
/// large application spends its budget on them: `first` (the modules its
/// framework resolution named: entrypoint, settings), then modules named
/// `settings`, `config`, `conf` or `env` or inside a directory of such a
/// name, then the modules these import, then the modules of the project
/// packages they name in strings (Django's INSTALLED_APPS), then the rest
/// in path order.
/// `manifests` (sources.h), when given, serves every project of one scan.
PythonEnvScan python_env_vars(const fileset::FileSet& files, std::string_view dir,
                              const ecosystems::env::ManifestDirs* manifests = nullptr,
                              const std::vector<std::string>& first = {});

}  // namespace tessan::ecosystems::python::env
