// Tying deploy files and their processes to project directories.
#pragma once

#include <vector>

#include "ecosystems/boundary/project_directories.h"
#include "ecosystems/deploy/read_file.h"
#include "fileset/file_set.h"

namespace tessan::ecosystems::deploy {

/// Decides `application_dir` of every file and process, the build context
/// of each image, and each process's `cwd`. The rule, in order:
/// 1. A compose service built from a directory runs the Dockerfile it names
///    (`build.dockerfile`, else `Dockerfile`, relative to the context; the
///    context relative to the compose file's directory). That Dockerfile's
///    build context is the one the first compose file in path order names
///    for it, else the Dockerfile's own directory.
/// 2. A directory leads to the project directory that is it or the nearest
///    one above it. A service, or a platform process with a root directory
///    setting, is tied to the project its directory leads to.
/// 3. A Dockerfile is tied to its build context when that is a project
///    directory; else to the one project all its local `COPY`/`ADD` sources
///    lead to, when they lead to exactly one and none of them holds a
///    further project below it.
/// 4. A file with directory settings (`[build] base`, `rootDir`) or tied
///    processes is tied to the project they all lead to, when one; none
///    when they lead to several.
/// 5. Any other file is tied to the project of its own directory when that
///    directory is one; else to none.
/// Processes without a tie of their own share their file's.
void tie(std::vector<ReadFile>& read, const boundary::ProjectDirectorySet& projects, const fileset::FileSet& files);

}  // namespace tessan::ecosystems::deploy
