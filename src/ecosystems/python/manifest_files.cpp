// Finding the Python manifests of one project directory.
#include <algorithm>

#include "ecosystems/python/manifest.h"
#include "fileset/listing.h"
#include "fileset/paths.h"
#include "fileset/source_text.h"
#include "lib/text/utf8.h"

namespace tessan::ecosystems::python::manifest {

namespace {

std::string_view relative_to(std::string_view dir, std::string_view path) {
  return dir.empty() ? path : path.substr(dir.size() + 1);
}

// `requirements*.txt` directly in the directory, or any `.txt` directly in
// its `requirements/` subdirectory.
bool is_requirement_file(std::string_view rel) {
  if (!rel.ends_with(".txt")) return false;
  const size_t slashes = std::count(rel.begin(), rel.end(), '/');
  if (slashes == 0) return rel.starts_with("requirements");
  return slashes == 1 && rel.starts_with("requirements/");
}

// Whether a line of the text, trimmed, opens a PEP 723 "script" block.
// Stops at the first such line.
bool has_script_block(std::string_view text) {
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (text::trim_white_space(line) == "# /// script") return true;
    start = end + 1;
  }
  return false;
}

}  // namespace

bool is_setup_script(const fileset::FileSet& files, std::string_view dir) {
  return files.contains(fileset::path_in(dir, "setup.py")) && !files.contains(fileset::path_in(dir, "__init__.py"));
}

ProjectFiles project_files(const fileset::FileSet& files, std::string_view dir) {
  ProjectFiles out;
  static constexpr std::pair<std::string_view, std::string_view> kFixed[] = {
      {"pyproject.toml", "pyproject"}, {"setup.py", "setup-py"}, {"setup.cfg", "setup-cfg"}, {"Pipfile", "pipfile"}};
  for (const auto& [name, kind] : kFixed) {
    std::string path = fileset::path_in(dir, name);
    if (!files.contains(path) || (kind == "setup-py" && !is_setup_script(files, dir))) continue;
    if (kind == "pyproject") out.pyproject = path;
    out.manifests.push_back(model::ManifestRef{std::move(path), std::string(kind)});
  }

  out.uv_lock = files.contains(fileset::path_in(dir, "uv.lock"));

  // Requirement files lie in `dir` or in its requirements/ directory only.
  const std::vector<std::string_view> direct = fileset::direct_files(files, dir);
  std::vector<std::string_view> candidates = fileset::direct_files(files, fileset::path_in(dir, "requirements"));
  candidates.insert(candidates.end(), direct.begin(), direct.end());
  for (std::string_view path : candidates) {
    if (!is_requirement_file(relative_to(dir, path))) continue;
    out.manifests.push_back(model::ManifestRef{std::string(path), "requirements"});
    out.requirements.emplace_back(path);
  }
  for (std::string_view path : direct) {
    if (!path.ends_with(".py")) continue;
    // An inventory's caller uploads a script only when it is allowed; a disk
    // read needs no permission.
    files.allow_script(std::string(path));
    const auto text = fileset::read_python_source(files, path);
    if (!text || !has_script_block(*text)) continue;
    out.manifests.push_back(model::ManifestRef{std::string(path), "inline-script"});
    out.inline_scripts.emplace_back(path);
  }

  std::stable_sort(out.manifests.begin(), out.manifests.end(),
                   [](const model::ManifestRef& a, const model::ManifestRef& b) { return a.path < b.path; });
  std::stable_sort(out.requirements.begin(), out.requirements.end());
  return out;
}

}  // namespace tessan::ecosystems::python::manifest
