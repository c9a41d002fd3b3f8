// The deploy files of a repository (Dockerfiles, Procfiles, compose files,
// platform configurations): read, tied to the project directories they
// deploy, and turned into what the rest of a scan takes from them: the
// records, the start targets the Python resolvers weigh, the variables
// each application is expected to be given, and runtime pins.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "ecosystems/python/frameworks/declared_target.h"
#include "fileset/file_set.h"
#include "model/records.h"

namespace tessan::ecosystems::deploy {

/// A runtime version a deploy file pins for a project directory.
struct ImagePin {
  std::string dir;       ///< record notation ("." for the root)
  std::string language;  ///< "python" or "node"
  std::string source;    ///< the Dockerfile's path
  std::string value;     ///< as the image tag has it ("3.12")
};

struct Findings {
  /// Sorted by path; ties name project directories (record notation).
  std::vector<model::DeployFile> files;
  std::vector<python::frameworks::DeclaredTarget> targets;
  /// Expected variables by project directory (record notation).
  std::map<std::string, std::vector<model::EnvVar>> env_vars;
  std::vector<ImagePin> pins;
  std::vector<model::Diagnostic> diagnostics;
};

/// At most this many deploy files are read in one scan.
inline constexpr size_t kMaxDeployFiles = 4096;

/// Reads every deploy file of the set. In an inventory a file still to be
/// supplied is requested ("application configuration") and left out.
Findings read_deploy_files(const fileset::FileSet& files);

/// Takes what the findings say into the finished applications: ties to a
/// directory that is no application become None; expected variables merge
/// into the application's own; image pins join the runtime records, with
/// TS700 where they contradict the project's other pins. Files of role
/// "development" decide nothing.
void apply_to_applications(Findings& findings, std::vector<model::Application>& applications);

}  // namespace tessan::ecosystems::deploy
