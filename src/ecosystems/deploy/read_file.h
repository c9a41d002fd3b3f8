// What one format reader leaves of a deploy file: the record as the file
// states it, and what tying it to an application and reading its start
// targets still need.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/records.h"

namespace tessan::ecosystems::deploy {

/// One `COPY`/`ADD` of files into a stage of an image.
struct ImageCopy {
  std::string destination;  ///< absolute container path, normalised
  bool destination_is_directory = false;  ///< written with a trailing `/`, or several sources
  /// Relative to the build context ("" for the context itself), or with
  /// `from_stage` an absolute path of that stage.
  std::string source;
  int from_stage = -1;
};

struct ImageStage {
  /// Its own, in order; a stage built on another holds that stage's files
  /// first, reached through `base` rather than copied, so that a chain of
  /// stages costs its length, not its square.
  std::vector<ImageCopy> copies;
  std::string workdir = "/";  ///< the last `WORKDIR`, absolute
  int base = -1;              ///< the stage it is built on, when it names one
};

/// What a Dockerfile builds, with repository paths still relative to its
/// build context, which the file that builds it decides.
struct Image {
  std::vector<ImageStage> stages;
  std::string base_image;  ///< the final stage's `FROM`, `ARG` defaults substituted
  const ImageStage& final_stage() const { return stages.back(); }
};

/// A process and where its command runs in repository terms.
struct ReadProcess {
  model::DeployProcess record;
  /// The simple commands the process runs, each as its words.
  std::vector<std::vector<std::string>> commands;
  /// The repository directory a relative path in the command starts from,
  /// in file-set notation ("" for the root), when known.
  std::optional<std::string> run_dir;
  /// The image the command runs in, with its build context: container paths
  /// map back to the repository through it. Shared with the Dockerfile's
  /// record and every service that builds it, never copied.
  std::shared_ptr<const Image> image;
  std::string context;
  /// The directory the process builds from or deploys (a compose build
  /// context, a platform's root directory), in file-set notation.
  std::optional<std::string> named_dir;
  /// The Dockerfile it builds from, relative to `named_dir` as written.
  std::optional<std::string> dockerfile;
  /// The container directory the command starts in, when the file sets one.
  std::optional<std::string> working_dir;
  /// Variables this process alone expects (a compose service's), beside
  /// those its file expects of every application it serves.
  std::vector<model::EnvVar> expected;
  /// Variable files it names (`env_file`), relative to its file's directory.
  std::vector<std::string> env_files;
};

/// A start target a configuration file names without a command
/// (`wsgi_app`, uwsgi's `module`).
struct ConfiguredTarget {
  std::string target;       ///< `module:attr` as written
  std::string server;
  std::optional<std::string> chdir;  ///< repository directory, file-set notation
};

struct ReadFile {
  model::DeployFile record;  ///< `application_dir` and process ties not yet decided
  std::vector<ReadProcess> processes;
  /// Directories the file names as what it deploys (`[build] base`,
  /// `rootDir`), in file-set notation.
  std::vector<std::string> named_dirs;
  std::vector<ConfiguredTarget> targets;
  /// Variables the file expects from outside (source "deploy-file").
  std::vector<model::EnvVar> expected;
  /// The Dockerfile's image, when the file is one.
  std::shared_ptr<const Image> image;
  /// Why the file could not be read, for TS204.
  std::optional<std::string> problem;
};

}  // namespace tessan::ecosystems::deploy
