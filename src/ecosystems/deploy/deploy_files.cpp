#include "ecosystems/deploy/deploy_files.h"

#include <algorithm>
#include <cctype>
#include <set>

#include "diag/diagnostics.h"
#include "ecosystems/boundary/project_directories.h"
#include "ecosystems/deploy/formats.h"
#include "ecosystems/deploy/paths.h"
#include "ecosystems/deploy/role.h"
#include "ecosystems/deploy/targets.h"
#include "ecosystems/deploy/ties.h"
#include "ecosystems/env/example_files.h"
#include "ecosystems/env/vocabulary.h"
#include "ecosystems/stacks/discover.h"
#include "fileset/deploy_file_names.h"
#include "fileset/paths.h"
#include "fileset/request_kind.h"

namespace tessan::ecosystems::deploy {

namespace {

/// The reader of `kind`; nothing when the content says the file is not of
/// that kind after all (an `app.yaml` without `runtime`).
std::optional<ReadFile> read_one(std::string_view kind, const std::string& path, std::string_view text) {
  if (kind == "dockerfile") return read_dockerfile(path, text);
  if (kind == "procfile") return read_procfile(path, text);
  if (kind == "compose") return read_compose(path, text);
  if (kind == "fly") return read_fly(path, text);
  if (kind == "render") return read_render(path, text);
  if (kind == "railway") return read_railway(path, text);
  if (kind == "app-engine") return read_app_engine(path, text);
  if (kind == "heroku") return read_heroku(path, text);
  if (kind == "vercel") return read_vercel(path, text);
  if (kind == "netlify") return read_netlify(path, text);
  if (kind == "uwsgi") return read_uwsgi(path, text);
  if (kind == "gunicorn") return read_gunicorn(path, text);
  return std::nullopt;
}

/// A variable file a compose file names is read only when it is an example
/// of one: the real `.env` holds secrets.
bool is_example_file(std::string_view path) {
  const std::string_view name = fileset::basename(path);
  for (std::string_view word : {"example", "sample", "template", "dist"}) {
    if (name.find(word) != std::string_view::npos) return true;
  }
  return false;
}

void expect_env_file_names(const ReadFile& file, const ReadProcess& process, const fileset::FileSet& files,
                           std::vector<model::EnvVar>& out) {
  for (const std::string& named : process.env_files) {
    const auto path = repository_path(parent_dir(file.record.path), named);
    if (!path || !is_example_file(*path) || !files.contains(*path)) continue;
    const auto text = files.read_str(*path);
    if (!text) continue;
    for (model::EnvVar v : env::parse_example_file(*text, *path)) out.push_back(std::move(v));
  }
}

/// `python:3.12-slim` → ("python", "3.12"): the tag's leading version.
std::optional<std::pair<std::string, std::string>> image_version(std::string_view image) {
  const size_t at = image.find('@');
  if (at != std::string_view::npos) image = image.substr(0, at);
  const size_t colon = image.rfind(':');
  if (colon == std::string_view::npos || image.find('/', colon) != std::string_view::npos) return std::nullopt;
  std::string_view name = image.substr(0, colon);
  const size_t slash = name.rfind('/');
  if (slash != std::string_view::npos) name = name.substr(slash + 1);
  if (name != "python" && name != "node") return std::nullopt;
  const std::string_view tag = image.substr(colon + 1);
  size_t n = 0;
  while (n < tag.size() && (std::isdigit(static_cast<unsigned char>(tag[n])) || tag[n] == '.')) ++n;
  while (n > 0 && tag[n - 1] == '.') --n;
  if (n == 0) return std::nullopt;
  return std::make_pair(std::string(name), std::string(tag.substr(0, n)));
}

/// The directories a deploy file can deploy: those of a Python or Node
/// manifest and those of another stack's, outside the directories its tools
/// fill. A bare `config.toml` names no project.
boundary::ProjectDirectorySet deployable_directories(const fileset::FileSet& files) {
  boundary::ProjectDirectorySet dirs = boundary::project_directories(files);
  std::vector<std::string_view> names;
  for (std::string_view name : stacks::kManifestNames) {
    if (name != "config.toml") names.push_back(name);
  }
  for (const std::vector<std::string>& each : files.dirs_with_each(names)) {
    for (const std::string& dir : each) {
      if (!stacks::in_tool_output(dir)) dirs.insert(dir);
    }
  }
  for (const auto& [path, size] : files.files()) {
    const auto [dir, name] = fileset::split_dir_name(path);
    if (name.ends_with(".csproj") && !stacks::in_tool_output(dir)) dirs.emplace(dir);
  }
  return dirs;
}

}  // namespace

Findings read_deploy_files(const fileset::FileSet& files) {
  Findings findings;
  std::vector<ReadFile> read;
  for (const auto& [path, size] : files.files()) {
    const auto kind = fileset::deploy_file_kind(fileset::basename(path));
    if (!kind) continue;
    if (read.size() >= kMaxDeployFiles) break;
    const std::string p(path);
    const auto text = files.read_str(p);
    if (!text) {
      // A file an inventory's caller is still to supply is requested, not missing.
      if (!files.is_pending(p)) findings.diagnostics.push_back(diag::of("TS204", {"not readable as text"}, p));
      continue;
    }
    std::optional<ReadFile> file = read_one(*kind, p, *text);
    if (!file) continue;
    file->record.role = std::string(role_of(p));
    if (file->problem) findings.diagnostics.push_back(diag::of("TS204", {*file->problem}, p));
    read.push_back(std::move(*file));
  }
  // Most repositories have none: then no pass over the project directories.
  if (read.empty()) return findings;
  tie(read, deployable_directories(files), files);
  findings.targets = declared_targets(read, files);
  for (ReadFile& file : read) {
    if (file.record.role == "deploy") {
      const std::vector<model::EnvVar>& expected = file.expected;
      std::set<std::string> dirs;
      if (file.record.application_dir) dirs.insert(*file.record.application_dir);
      for (const ReadProcess& p : file.processes) {
        if (p.record.application_dir) dirs.insert(*p.record.application_dir);
      }
      // A file serving several applications passes its variables to each;
      // a process's own go to the application it runs.
      for (const std::string& dir : dirs) {
        auto& list = findings.env_vars[dir];
        list.insert(list.end(), expected.begin(), expected.end());
      }
      for (const ReadProcess& p : file.processes) {
        if (!p.record.application_dir) continue;
        auto& list = findings.env_vars[*p.record.application_dir];
        list.insert(list.end(), p.expected.begin(), p.expected.end());
        expect_env_file_names(file, p, files, list);
      }
      if (file.image && file.record.application_dir) {
        if (auto version = image_version(file.image->base_image)) {
          findings.pins.push_back(
              ImagePin{*file.record.application_dir, version->first, file.record.path, version->second});
        }
      }
    }
    for (ReadProcess& p : file.processes) file.record.processes.push_back(std::move(p.record));
    findings.files.push_back(std::move(file.record));
  }
  return findings;
}

}  // namespace tessan::ecosystems::deploy
