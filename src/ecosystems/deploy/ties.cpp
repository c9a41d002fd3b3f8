/*
 * Ties each deploy file and its processes to a project directory and, where an image is built, to
 * that image, its build context and its working directory. `tie` makes two passes. The first goes
 * over compose files, linking each service's build context to a Dockerfile read in the same batch,
 * copying its image and default command, and noting that context for the Dockerfile. The second
 * goes over every file, giving Dockerfiles their context and settling each file's owner. A file is
 * owned only when exactly one project is found for it.
 */
#include "ecosystems/deploy/ties.h"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>

#include "ecosystems/deploy/image_paths.h"
#include "ecosystems/deploy/paths.h"

namespace tessan::ecosystems::deploy {

namespace {

class Projects {
 public:
  explicit Projects(const boundary::ProjectDirectorySet& set) : set_(set) {}

  /// The project directory that `dir` is, or the nearest one above it.
  std::optional<std::string> lead(std::string_view dir) const {
    // The directory itself is checked before stopping at the empty root, so a project at the
    // repository root is found too.
    for (;;) {
      if (set_.contains(dir)) return std::string(dir);
      if (dir.empty()) return std::nullopt;
      dir = parent_dir(dir);
    }
  }

  bool is_project(std::string_view dir) const { return set_.contains(dir); }

  /// Whether a project directory lies strictly below `dir`.
  bool holds_below(std::string_view dir) const {
    // Scans the ordered set from `dir/` onward while entries share that prefix; for `svc` and the
    // set {`svc`, `svc/api`} it finds `svc/api`. For the root, every entry matches the empty
    // prefix, so the root entry itself is skipped.
    const std::string prefix = dir.empty() ? std::string() : std::string(dir) + "/";
    for (auto it = set_.lower_bound(prefix); it != set_.end(); ++it) {
      if (!it->starts_with(prefix)) break;
      if (*it != dir) return true;
    }
    return false;
  }

 private:
  const boundary::ProjectDirectorySet& set_;
};

/// The one value of `dirs`, when they hold exactly one.
std::optional<std::string> single(const std::set<std::string>& dirs) {
  if (dirs.size() != 1) return std::nullopt;
  return *dirs.begin();
}

std::optional<std::string> dockerfile_tie(const Image& image, std::string_view context, const Projects& projects) {
  // A build context that is itself a project owns the image. Otherwise each copy from the context,
  // not from another stage, is placed in the repository. A copy whose source contains a project
  // below it, such as `COPY . .` over several projects, leaves the image unowned, and the
  // remaining copies must all lead to one project.
  if (projects.is_project(context)) return std::string(context);
  std::set<std::string> owners;
  for (const ImageStage& stage : image.stages) {
    for (const ImageCopy& copy : stage.copies) {
      if (copy.from_stage >= 0) continue;
      const auto source = repository_path(context, copy.source);
      if (!source) continue;
      if (projects.holds_below(*source)) return std::nullopt;
      if (auto owner = projects.lead(*source)) owners.insert(*owner);
    }
  }
  return single(owners);
}

/// Working directories resolved so far, by image, build context and the
/// service's own working directory: the thousands of services a compose
/// file may hold that build one image resolve it once between them.
using CwdKey = std::tuple<const Image*, std::string, std::optional<std::string>>;
using CwdCache = std::map<CwdKey, std::optional<std::string>>;

void set_cwd(ReadProcess& process, const fileset::FileSet& files, CwdCache& resolved) {
  // Processes without an image keep their run directory as it is.
  if (!process.image) return;
  CwdKey key{process.image.get(), process.context, process.working_dir};
  auto it = resolved.find(key);
  if (it == resolved.end()) {
    const ImagePaths paths(*process.image, process.context, files);
    std::optional<std::string> dir;
    // A service's working directory is resolved against the final stage's workdir and must map to
    // a repository directory. Without one, the image's own workdir mapping is used. Failures are
    // cached as well.
    if (process.working_dir) {
      dir = paths.directory(container_path(process.image->final_stage().workdir, *process.working_dir));
    } else {
      dir = paths.workdir();
    }
    it = resolved.emplace(std::move(key), std::move(dir)).first;
  }
  const std::optional<std::string>& dir = it->second;
  // `run_dir` stays in repository form for target resolution, while the record gets the converted
  // form.
  process.run_dir = dir;
  process.record.cwd = dir ? std::optional<std::string>(record_dir(*dir)) : std::nullopt;
}

}  // namespace

void tie(std::vector<ReadFile>& read, const boundary::ProjectDirectorySet& project_set, const fileset::FileSet& files) {
  const Projects projects(project_set);
  // Dockerfiles by path, so compose services can find the one they build.
  std::map<std::string, size_t, std::less<>> dockerfiles;
  for (size_t i = 0; i < read.size(); ++i) {
    if (read[i].record.kind == "dockerfile") dockerfiles.emplace(read[i].record.path, i);
  }
  std::map<std::string, std::string, std::less<>> contexts;
  CwdCache resolved;

  for (ReadFile& file : read) {
    if (file.record.kind != "compose") continue;
    const std::string_view file_dir = parent_dir(file.record.path);
    for (ReadProcess& process : file.processes) {
      // Only services that name a build context are linked, and the context is read relative to
      // the compose file.
      if (!process.named_dir) continue;
      const auto context = repository_path(file_dir, *process.named_dir);
      if (!context) continue;
      // The project is set from the context even when its Dockerfile was not read.
      process.record.application_dir = projects.lead(*context);
      const auto dockerfile = repository_path(*context, process.dockerfile.value_or("Dockerfile"));
      const auto found = dockerfile ? dockerfiles.find(*dockerfile) : dockerfiles.end();
      if (found == dockerfiles.end()) continue;
      // When several services build one Dockerfile, the first service's context is kept.
      contexts.emplace(*dockerfile, *context);
      const ReadFile& built = read[found->second];
      if (!built.image) continue;
      process.image = built.image;
      process.context = *context;
      // A service without its own command runs the Dockerfile's first process.
      if (process.record.command.empty() && !built.processes.empty()) {
        const ReadProcess& runs = built.processes.front();
        process.record.command = runs.record.command;
        process.record.argv = runs.record.argv;
        process.commands = runs.commands;
      }
      set_cwd(process, files, resolved);
    }
  }

  for (ReadFile& file : read) {
    const std::string file_dir(parent_dir(file.record.path));
    std::set<std::string> owners;
    // Because this pass runs after the compose pass, a Dockerfile built by a compose service gets
    // that service's context; one that no service builds uses its own directory.
    if (file.record.kind == "dockerfile" && file.image) {
      const auto context = contexts.find(file.record.path);
      const std::string ctx = context == contexts.end() ? file_dir : context->second;
      for (ReadProcess& process : file.processes) {
        process.context = ctx;
        set_cwd(process, files, resolved);
      }
      if (auto owner = dockerfile_tie(*file.image, ctx, projects)) owners.insert(*owner);
    } else if (file.record.kind != "compose") {
      for (const std::string& named : file.named_dirs) {
        const auto dir = repository_path(file_dir, named);
        if (auto owner = dir ? projects.lead(*dir) : std::nullopt) owners.insert(*owner);
      }
      for (ReadProcess& process : file.processes) {
        const auto dir = process.named_dir ? repository_path(file_dir, *process.named_dir) : file_dir;
        process.run_dir = dir;
        if (dir) process.record.cwd = record_dir(*dir);
        if (process.named_dir && dir) process.record.application_dir = projects.lead(*dir);
      }
    }
    for (const ReadProcess& process : file.processes) {
      if (process.record.application_dir) owners.insert(*process.record.application_dir);
    }
    // A file that states no directories falls back to its own directory when that is a project. A
    // compose file never does, so one whose services name no project stays unowned.
    const bool states_dirs = !owners.empty() || !file.named_dirs.empty() || file.record.kind == "compose";
    std::optional<std::string> owner = single(owners);
    if (!states_dirs && projects.is_project(file_dir)) owner = file_dir;
    if (file.record.kind == "dockerfile" && !owner) owner = std::nullopt;
    file.record.application_dir = owner ? std::optional<std::string>(record_dir(*owner)) : std::nullopt;
    // Project directories still in repository form are converted here, once per process. A process
    // without one takes the file's, except compose services, which stay unset.
    for (ReadProcess& process : file.processes) {
      if (process.record.application_dir) process.record.application_dir = record_dir(*process.record.application_dir);
      else if (file.record.kind != "compose") process.record.application_dir = file.record.application_dir;
    }
  }
}

}  // namespace tessan::ecosystems::deploy
