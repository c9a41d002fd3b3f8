/*
 * Finds Ruby projects by handing stacks::read_each a callback that receives each Gemfile's text
 * and directory. The callback parses the Gemfile and records Ruby version pins from both the
 * Gemfile and `.ruby-version`. It declares every gem, but only gems outside development-only
 * groups can name a framework or make a Jekyll site. A `config.ru` beside the Gemfile marks the
 * project as serving even without a framework, and a gem's own Gemfile without one loses its
 * frameworks.
 */
#include "ecosystems/ruby/discover.h"

#include "ecosystems/ruby/gemfile.h"
#include "ecosystems/stacks/line_reader.h"
#include "ecosystems/stacks/read_each.h"
#include "fileset/paths.h"

namespace tessan::ecosystems::ruby {

namespace {

// Both `rails` and `railties` count as Rails, so a project depending only on railties is still
// recognised.
constexpr stacks::FrameworkRow kFrameworks[] = {
    {"rails", "rails"},
    {"railties", "rails"},
    {"sinatra", "sinatra"},
    {"hanami", "hanami"},
};

bool development_only(const Gem& gem) {
  // Top-level gems carry "default"; a group counts when any of its names contains "production", so
  // "production,staging" is kept and "development,test" is not.
  return gem.group != "default" && gem.group.find("production") == std::string::npos;
}

void read_pin(const fileset::FileSet& files, stacks::RawStackProject& project, const std::string& dir) {
  const std::string path = fileset::path_in_record_dir(dir, ".ruby-version");
  const auto text = files.read_str(path);
  if (!text) return;
  const auto lines = stacks::lines_of(*text);
  // Only the first line is read, and a "ruby-" prefix is stripped: "ruby-3.2.2" gives "3.2.2".
  std::string_view value = lines.empty() ? std::string_view() : stacks::trim(lines.front());
  if (value.starts_with("ruby-")) value.remove_prefix(5);
  // An empty file or a blank first line adds no pin.
  if (!value.empty()) project.runtimes.push_back({"ruby", path, std::string(value)});
}

}  // namespace

std::vector<stacks::RawStackProject> discover(const fileset::FileSet& files, const std::vector<std::string>& dirs) {
  return stacks::read_each(files, dirs, {"Gemfile", "ruby", "Ruby", "ruby", "bundler"},
                           [&](stacks::RawStackProject& project, const std::string& text, const std::string& dir) {
    const Gemfile gemfile = read_gemfile(text);
    if (gemfile.ruby) project.runtimes.push_back({"ruby", project.manifest.path, *gemfile.ruby});
    read_pin(files, project, dir);
    const std::string site_config = fileset::path_in_record_dir(dir, "_config.yml");
    for (const Gem& gem : gemfile.gems) {
      stacks::add_declared(project, gem.name, gem.requirement, gem.group);
      // Every gem is declared before this filter, so development gems still appear in the
      // dependency list while being unable to name a framework.
      if (development_only(gem)) continue;
      stacks::match_frameworks(project, kFrameworks, gem.name);
      // The gem alone may be a theme's; a site has its configuration too.
      if (gem.name == "jekyll" && files.contains(site_config)) {
        // Jekyll gets two pieces of evidence: the declared gem and the site's `_config.yml`
        // marker.
        stacks::add_framework(project, "jekyll", stacks::declared_evidence(project.manifest.path, gem.name));
        stacks::add_framework(project, "jekyll", stacks::marker(site_config, "_config.yml"));
        project.static_site = true;
        project.stack = "Jekyll";
      }
    }
    const std::string rackup = fileset::path_in_record_dir(dir, "config.ru");
    const bool rack = files.contains(rackup);
    if (rack) {
      // config.ru is a Rack entry point, so the project can serve requests with no recognised
      // framework.
      project.serves_without_framework = true;
      project.evidence.push_back(stacks::marker(rackup, "config.ru"));
    }
    // A gem's own Gemfile (a Rails engine, a Sinatra extension) names the
    // framework it extends; without a Rack entry point it serves nothing.
    if (gemfile.gemspec && !rack) project.frameworks.clear();
    return true;
  });
}

}  // namespace tessan::ecosystems::ruby
