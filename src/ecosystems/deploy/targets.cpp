/*
 * Turns the server commands and configured targets of deploy-role files into declared Python start
 * targets. Each process command is recognised first. Its module and import root are then resolved
 * either through its image, mapping container paths back to repository files through the image's
 * copies, or directly against the process's repository directory. `ImageTargets` caches the image
 * route, and `declared_targets` drops repeats. It reads the image, context, run directory and
 * project fields that `tie` sets on each process.
 */
#include "ecosystems/deploy/targets.h"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>

#include "ecosystems/deploy/image_paths.h"
#include "ecosystems/deploy/paths.h"
#include "ecosystems/deploy/server_invocation.h"

namespace tessan::ecosystems::deploy {

namespace {

using python::frameworks::DeclaredTarget;

// Empty pieces are kept, and at least one piece is always returned. `a//b` gives an empty middle
// piece, and empty text gives one empty piece, so `back()` on the result is always valid.
std::vector<std::string_view> split(std::string_view text, char sep) {
  std::vector<std::string_view> out;
  size_t start = 0;
  for (;;) {
    const size_t at = text.find(sep, start);
    out.push_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (at == std::string_view::npos) return out;
    start = at + 1;
  }
}

std::string join(const std::vector<std::string_view>& parts, char sep) {
  std::string out;
  for (std::string_view p : parts) {
    if (!out.empty()) out.push_back(sep);
    out.append(p);
  }
  return out;
}

/// The module and import root that make `file` the module of `depth`
/// dotted parts: `svc/collector.py` at depth 1 is `collector` from `svc`.
std::optional<std::pair<std::string, std::string>> module_of_file(std::string_view file, size_t depth) {
  std::vector<std::string_view> parts = split(file, '/');
  std::string_view last = parts.back();
  parts.pop_back();
  // A package's `__init__.py` is the module of its directory, so `pkg/sub/__init__.py` at depth 2
  // gives `pkg.sub` with an empty root. One at the repository top has no directory to name and
  // fails.
  if (last == "__init__.py") {
    if (parts.empty()) return std::nullopt;
  } else if (last.ends_with(".py")) {
    last.remove_suffix(3);
    parts.push_back(last);
  } else {
    return std::nullopt;
  }
  // Depth 0, or a depth greater than the number of parts, fails. Otherwise the last `depth` parts
  // form the module and the rest form the root.
  if (depth == 0 || parts.size() < depth) return std::nullopt;
  const std::vector<std::string_view> module(parts.end() - static_cast<std::ptrdiff_t>(depth), parts.end());
  const std::vector<std::string_view> root(parts.begin(), parts.end() - static_cast<std::ptrdiff_t>(depth));
  return std::make_pair(join(module, '.'), join(root, '/'));
}

/// `fastapi run path`: the module a file imports as, climbing while the
/// directory above is a package.
std::pair<std::string, std::string> module_of_script(std::string_view file, const fileset::FileSet& files) {
  // Starts at depth 1 and adds one for each enclosing directory holding `__init__.py`.
  // `app/api/main.py` with only `app/api/__init__.py` gives `api.main` rooted at `app`. The climb
  // stops at 64 levels.
  size_t depth = 1;
  std::string_view dir = parent_dir(file);
  // For `__init__.py`, the file's own directory is the module, so the climb starts from its
  // parent.
  if (file.ends_with("/__init__.py")) dir = parent_dir(dir);
  while (!dir.empty() && files.contains(std::string(dir) + "/__init__.py") && depth < 64) {
    ++depth;
    dir = parent_dir(dir);
  }
  if (auto found = module_of_file(file, depth)) return *found;
  // An empty module tells callers the file could not be placed.
  return {std::string(), std::string()};
}

struct Resolved {
  std::string module;
  std::string import_root;  ///< file-set notation
};

/// The module in repository terms, for a command whose import directory in
/// the container is `import_dir`.
std::optional<Resolved> through_image(const ServerInvocation& server, const ReadProcess& process,
                                      const fileset::FileSet& files) {
  const Image& image = *process.image;
  const ImagePaths paths(image, process.context, files);
  // The working directory is built in order: the final stage's workdir, then the service's working
  // directory, then a `cd` in the command, each resolved against the one before. The import
  // directory is then resolved against the result.
  std::string cwd = image.final_stage().workdir;
  if (process.working_dir) cwd = container_path(cwd, *process.working_dir);
  if (server.cd) cwd = container_path(cwd, *server.cd);
  const std::string import_dir = server.import_dir ? container_path(cwd, *server.import_dir) : cwd;
  // A script path is mapped to the repository file the image copied there, and that file is placed
  // by its packages in the repository.
  if (server.target_is_file) {
    const auto file = paths.file(container_path(cwd, server.target));
    if (!file) return std::nullopt;
    auto [module, root] = module_of_script(*file, files);
    if (module.empty()) return std::nullopt;
    return Resolved{module, root};
  }
  // For `shop.main:app`, the code looks for `shop/main.py` and then `shop/main/__init__.py` under
  // the import directory. A found repository file, read at depth 2, gives the module under its
  // repository name, so a copy that renamed the file changes the module.
  const std::string module = server.target.substr(0, server.target.find(':'));
  std::string relative = module;
  for (char& c : relative) {
    if (c == '.') c = '/';
  }
  const size_t depth = split(module, '.').size();
  for (std::string_view suffix : {".py", "/__init__.py"}) {
    const auto file = paths.file(container_path(import_dir, relative + std::string(suffix)));
    if (!file) continue;
    if (auto found = module_of_file(*file, depth)) return Resolved{found->first, found->second};
  }
  // When no file matches, the module keeps its written name, rooted at the repository directory
  // the import directory maps to. If that directory cannot be mapped either, nothing is resolved.
  if (auto dir = paths.directory(import_dir)) return Resolved{module, *dir};
  return std::nullopt;
}

std::optional<Resolved> in_repository(const ServerInvocation& server, std::string_view run_dir,
                                      const fileset::FileSet& files) {
  // Without an image, paths are read as repository paths from the run directory: first any `cd`,
  // then the import directory. A path that cannot be placed ends the resolution.
  std::optional<std::string> moved = server.cd ? repository_path(run_dir, *server.cd) : std::string(run_dir);
  if (!moved) return std::nullopt;
  const std::string_view base = *moved;
  std::optional<std::string> root = server.import_dir ? repository_path(base, *server.import_dir) : std::string(base);
  if (!root) return std::nullopt;
  if (server.target_is_file) {
    const auto file = repository_path(base, server.target);
    if (!file) return std::nullopt;
    auto [module, import_root] = module_of_script(*file, files);
    if (module.empty()) return std::nullopt;
    return Resolved{module, import_root};
  }
  // A module target is taken as written, without checking that its file exists.
  return Resolved{server.target.substr(0, server.target.find(':')), *root};
}

// `site:app` gives `app`; a bare module or a file target gives an empty attribute.
std::string attribute_of(const ServerInvocation& server) {
  if (server.target_is_file) return {};
  const size_t colon = server.target.find(':');
  return colon == std::string::npos ? std::string() : server.target.substr(colon + 1);
}

/// Targets already resolved through an image, by everything the answer
/// depends on besides the file set: the thousands of services of one
/// compose file that build one image resolve a target once between them.
class ImageTargets {
 public:
  std::optional<Resolved> resolve(const ServerInvocation& server, const ReadProcess& process,
                                  const fileset::FileSet& files) {
    // The image is keyed by address, so services sharing one `Image` object share entries, and
    // failures are cached too. The file set is not part of the key, so one instance serves a
    // single file set.
    Key key{process.image.get(), process.context, process.working_dir, server.cd,
            server.import_dir,   server.target,   server.target_is_file};
    auto it = resolved_.find(key);
    if (it == resolved_.end()) it = resolved_.emplace(std::move(key), through_image(server, process, files)).first;
    return it->second;
  }

 private:
  using Key = std::tuple<const Image*, std::string, std::optional<std::string>, std::optional<std::string>,
                         std::optional<std::string>, std::string, bool>;
  std::map<Key, std::optional<Resolved>> resolved_;
};

}  // namespace

std::vector<DeclaredTarget> declared_targets(const std::vector<ReadFile>& read, const fileset::FileSet& files) {
  std::vector<DeclaredTarget> out;
  // Deploy files may name thousands of targets: a repeat is found by one
  // look-up, not a pass over every target kept so far.
  std::set<std::tuple<std::string, std::string, std::string, std::string, std::string, bool>> seen;
  // Only the first target with a given project, module, attribute, import root, source path and
  // factory flag is kept. A later one that differs only in server or kind is dropped.
  auto add = [&](DeclaredTarget t) {
    if (!seen.emplace(t.project_dir, t.module, t.attribute, t.import_root, t.source_path, t.is_factory).second) return;
    out.push_back(std::move(t));
  };
  ImageTargets image_targets;
  for (const ReadFile& file : read) {
    // Files with a role other than deploy contribute no targets.
    if (file.record.role != "deploy") continue;
    const std::string file_dir(parent_dir(file.record.path));
    for (const ReadProcess& process : file.processes) {
      const auto& project = process.record.application_dir;
      if (!project) continue;
      const auto server = recognise_server(process.commands);
      // Node scripts are not Python targets and are skipped, as are processes without a project.
      if (!server || server->server == "node") continue;
      const std::optional<Resolved> resolved =
          process.image ? image_targets.resolve(*server, process, files)
                        : in_repository(*server, process.run_dir.value_or(file_dir), files);
      if (!resolved || resolved->module.empty()) continue;
      add(DeclaredTarget{*project, resolved->module, attribute_of(*server), server->is_factory,
                         record_dir(resolved->import_root), server->server, server->kind, file.record.path});
    }
    // Configured targets are read only for files tied to a project. They are always taken as WSGI
    // and resolved from the file's directory, with any `chdir` as the import directory.
    if (!file.record.application_dir) continue;
    for (const ConfiguredTarget& configured : file.targets) {
      if (!is_object_reference(configured.target)) continue;
      ServerInvocation server;
      server.server = configured.server;
      server.kind = "wsgi";
      server.import_dir = configured.chdir;
      // `app:create()` becomes a factory named `app:create`; without `(` the whole target is kept.
      const size_t paren = configured.target.find('(');
      server.is_factory = paren != std::string::npos;
      server.target = configured.target.substr(0, paren);
      const auto resolved = in_repository(server, file_dir, files);
      if (!resolved) continue;
      add(DeclaredTarget{*file.record.application_dir, resolved->module, attribute_of(server), server.is_factory,
                         record_dir(resolved->import_root), server.server, server.kind, file.record.path});
    }
  }
  return out;
}

}  // namespace tessan::ecosystems::deploy
