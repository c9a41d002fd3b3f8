/*
 * Turns Hugo sites and a root index.html into stack project records marked as static sites.
 * discover_hugo walks the given configuration directories, skips tool output and theme example
 * sites, and needs files under a `content` directory. It then takes the first configuration file
 * present in a fixed order; a bare config.toml counts only when it mentions baseurl in any letter
 * case. root_page makes a framework-less "Static HTML" record from an index.html at the root.
 */
#include "ecosystems/static_site/discover.h"

#include "fileset/paths.h"
#include "lib/text/utf8.h"

namespace tessan::ecosystems::static_site {

namespace {

constexpr std::string_view kHugoConfigs[] = {"hugo.toml", "hugo.yaml", "hugo.json", "config.toml"};

bool sets_base_url(std::string_view text) {
  // Hugo reads its configuration keys case-insensitively.
  std::string lower(text);
  for (char& c : lower) c = text::ascii_lower(c);
  // A plain substring test on the lowered text: "baseURL" and "BaseUrl" both match, and so does
  // the word inside a comment or a longer key.
  return lower.find("baseurl") != std::string::npos;
}

}  // namespace

std::vector<stacks::RawStackProject> discover_hugo(const fileset::FileSet& files,
                                                   const std::vector<std::string>& config_dirs) {
  std::vector<stacks::RawStackProject> out;
  for (const std::string& dir : config_dirs) {
    // A theme's own example site is no site of the repository.
    if (stacks::in_tool_output(dir) || stacks::has_component(dir, {"themes", "exampleSite"})) continue;
    // A directory with nothing under `content` is no site, whatever configuration it holds.
    if (files.under(fileset::path_in_record_dir(dir, "content")).empty()) continue;
    for (std::string_view config : kHugoConfigs) {
      const std::string path = fileset::path_in_record_dir(dir, config);
      if (!files.contains(path)) continue;
      if (config == "config.toml") {
        const auto text = files.read_str(path);
        // An unreadable config.toml, or one without baseurl, ends the search for this directory
        // with no project.
        if (!text || !sets_base_url(*text)) break;
      }
      // A site has no dependency manifest: its configuration stands in for one.
      auto project = stacks::new_project(dir, config, "", "Hugo", "", "");
      // Overrides the kind new_project set, so the record says a Hugo configuration stands behind
      // it.
      project.manifest.kind = "hugo-config";
      stacks::add_framework(project, "hugo", stacks::marker(path, std::string(config)));
      project.static_site = true;
      out.push_back(std::move(project));
      break;
    }
  }
  return out;
}

std::optional<stacks::RawStackProject> root_page(const fileset::FileSet& files) {
  // Only the root is looked at; an index.html in a subdirectory makes no record here.
  if (!files.contains("index.html")) return std::nullopt;
  auto project = stacks::new_project("", "index.html", "html", "Static HTML", "", "");
  project.manifest.kind = "index-html";
  project.static_site = true;
  project.serves_without_framework = true;
  return project;
}

}  // namespace tessan::ecosystems::static_site
