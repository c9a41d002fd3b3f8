/*
 * Picks out tool configuration files among a package's direct files and builds the Vite findings
 * from them. `config_files` is computed first and passed into `detect_vite`. That function keeps
 * only the `vite.config.*` names, then adds dependency, script and standalone evidence to the
 * "vite" signal in the shared map.
 */
#include "ecosystems/node/frameworks/vite.h"

#include <algorithm>

#include "ecosystems/node/scripts.h"

namespace tessan::ecosystems::node::frameworks {
namespace {

bool is_config_file(std::string_view name) {
  static constexpr std::string_view kPrefixes[] = {"astro", "next", "nuxt", "remix", "svelte", "vite"};
  // These two match by exact name. Other tools need prefix, `.config.` and a script extension, so
  // `vite.config.json` is not taken.
  if (name == "tsconfig.json" || name == "jsconfig.json") return true;
  return std::any_of(std::begin(kPrefixes), std::end(kPrefixes),
                     [&](std::string_view prefix) { return matches_config_prefix(name, prefix); });
}

}  // namespace

std::vector<std::string> config_files(const PackageFiles& files) {
  std::vector<std::string> out;
  for (std::string_view path : files.direct_files) {
    if (is_config_file(file_name_of(path))) out.emplace_back(path);
  }
  std::sort(out.begin(), out.end());
  return out;
}

RawViteSignals detect_vite(const PackageManifest& manifest, const PackageFiles& files,
                           const std::vector<std::string>& config_files, SignalMap& map) {
  RawViteSignals vite;
  for (const std::string& path : config_files) {
    // Twelve is the length of "vite.config.", so only names that start with it count.
    if (file_name_of(path).substr(0, 12) != "vite.config.") continue;
    vite.config_files.push_back(path);
    add_signal(map, "vite", "build-tool", "config:" + path);
  }
  auto dependency = direct_dependency_evidence(manifest, "vite");
  vite.has_dependency = dependency.has_value();
  vite.has_index_html = files.index_html.has_value();
  // A configuration and a script running vite make a Vite app whatever the
  // package declares: a workspace root may declare vite for every member.
  std::string_view script;
  // The script is looked up only when vite is undeclared and a config exists. When the dependency
  // is present, no script evidence is ever added.
  if (!vite.has_dependency && !vite.config_files.empty()) script = script_running(manifest.scripts, "vite");
  vite.standalone = (vite.has_dependency || !script.empty()) && vite.has_index_html;
  if (dependency) add_signal(map, "vite", "build-tool", std::move(*dependency));
  if (!script.empty()) add_signal(map, "vite", "build-tool", "script:" + std::string(script));
  if (vite.standalone) {
    add_signal(map, "vite", "build-tool", "marker:" + *files.index_html);
    add_signal(map, "vite", "build-tool", "qualification:standalone");
  }
  return vite;
}

}  // namespace tessan::ecosystems::node::frameworks
