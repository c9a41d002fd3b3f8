#include "ecosystems/node/entry_module.h"

#include <optional>
#include <string>

#include "fileset/paths.h"

namespace tessan::ecosystems::node {
namespace {

/// `main` as a path inside the package, or nothing when it would leave it.
std::optional<std::string> module_path(std::string_view dir, std::string_view main) {
  while (main.starts_with("./")) main.remove_prefix(2);
  if (main.empty() || main.starts_with('/') || main.find('\\') != std::string_view::npos) return std::nullopt;
  for (size_t start = 0; start <= main.size();) {
    size_t end = main.find('/', start);
    if (end == std::string_view::npos) end = main.size();
    const std::string_view part = main.substr(start, end - start);
    if (part.empty() || part == "." || part == "..") return std::nullopt;
    start = end + 1;
  }
  return fileset::path_in(dir, main);
}

}  // namespace

bool entry_module_listens(const fileset::FileSet& files, std::string_view dir, std::string_view main) {
  const std::optional<std::string> base = module_path(dir, main);
  if (!base) return false;
  // Node resolves a `main` without an extension as a .js file.
  for (const std::string& path : {*base, *base + ".js"}) {
    if (!files.contains(path)) continue;
    files.allow_script(path);
    const std::optional<std::string> text = files.read_str(path);
    if (!text) return false;
    return text->find("listen(") != std::string::npos || text->find("serve(") != std::string::npos;
  }
  return false;
}

}  // namespace tessan::ecosystems::node
