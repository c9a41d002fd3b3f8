// Variables a Python module reads through calls and subscripts:
// `os.environ[...]`, `os.environ.get(...)`, `os.environ.setdefault(...)`,
// `os.getenv(...)`, django-environ's `env(...)`/`env.str(...)`/... and
// python-decouple's `config(...)`. Matched on the token stream, so a read
// counts wherever it stands (inside any expression, function or class).
#pragma once

#include <string>
#include <vector>

#include "ecosystems/python/env/literals.h"
#include "model/records.h"

namespace tessan::ecosystems::python::env {

/// Appends one record per read found in `module` (the module at `path`).
/// Reads whose name is not a literal (or a concatenation of literals and
/// module-level string constants) are skipped; names no environment
/// accepts are refused, and reads beyond the per-file work budget are not
/// taken, each with an info diagnostic appended to `diagnostics`.
void find_call_reads(const pysyntax::Module& module, const std::string& path, const StringConstants& constants,
                     std::vector<model::EnvVar>& out, std::vector<model::Diagnostic>& diagnostics);

}  // namespace tessan::ecosystems::python::env
