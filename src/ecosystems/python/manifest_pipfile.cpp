// Pipfile (pipenv): the package names of [packages] and [dev-packages].
#include "ecosystems/python/manifest.h"
#include "ecosystems/python/manifest_other.h"

namespace tessan::ecosystems::python::manifest {

std::vector<model::DeclaredDep> pipfile_deps(std::string_view text, std::string_view path, std::string* error) {
  std::vector<model::DeclaredDep> out;
  const auto parsed = parse_toml(text);
  const TomlValue* root = std::get_if<TomlValue>(&parsed);
  if (root == nullptr) {
    if (error) *error = std::get<std::string>(parsed);
    return out;
  }
  for (const auto& [section, group] : {std::pair{"packages", "project"}, std::pair{"dev-packages", "dev"}}) {
    const TomlValue* table = root->find(section);
    if (table == nullptr || !table->is_table()) continue;
    // The values (version constraints or tables) are not read.
    for (const auto& [name, value] : table->table) {
      if (auto dep = declared(name, group, path)) out.push_back(std::move(*dep));
    }
  }
  return out;
}

}  // namespace tessan::ecosystems::python::manifest
