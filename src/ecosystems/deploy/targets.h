// The start targets that deploy files name, as the Python resolvers take
// them: modules named as the repository has them, import roots as
// repository directories.
#pragma once

#include <vector>

#include "ecosystems/deploy/read_file.h"
#include "ecosystems/python/frameworks/declared_target.h"
#include "fileset/file_set.h"

namespace tessan::ecosystems::deploy {

/// The targets of the tied processes and settings of deploy-role files, in
/// file and process order, without repeats. A command that runs in an
/// image names container paths: its module is followed back through the
/// image's copies, so `COPY collector.py main.py` and `uvicorn main:app`
/// name `collector:app`.
std::vector<python::frameworks::DeclaredTarget> declared_targets(const std::vector<ReadFile>& read,
                                                                 const fileset::FileSet& files);

}  // namespace tessan::ecosystems::deploy
