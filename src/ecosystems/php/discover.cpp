/*
 * Reads the composer.json of each directory in `dirs` into a raw stack project. It records the
 * package name, the packages declared under `require` and `require-dev`, a PHP runtime constraint,
 * and the frameworks that required packages name. `read_each` calls the lambda once per manifest,
 * and `read_requirements` handles one table per call. An `artisan` file beside the manifest adds
 * Laravel. A package typed as anything but "project", with no `artisan`, loses every framework it
 * gathered.
 */
#include "ecosystems/php/discover.h"

#include "ecosystems/stacks/read_each.h"
#include "fileset/paths.h"
#include "lib/json/json.h"

namespace tessan::ecosystems::php {

namespace {

// Matched only against `require` entries, so a dev dependency on one of these packages names no
// framework.
constexpr stacks::FrameworkRow kFrameworks[] = {
    {"laravel/framework", "laravel"},
    {"symfony/framework-bundle", "symfony"},
    {"slim/slim", "slim"},
};

void read_requirements(stacks::RawStackProject& project, const json::Value& manifest, std::string_view table) {
  const json::Value* require = manifest.find(table);
  if (!require || !require->is_object()) return;
  for (const auto& member : require->members()) {
    // A constraint that is not a string becomes empty, so `"php": 8` records no runtime.
    const std::string constraint = member.value.is_string() ? member.value.text() : std::string();
    // `php` is a platform requirement rather than a package, so it is never added as declared.
    // Only a non-empty `require` constraint becomes a runtime; the `php` entry of `require-dev` is
    // dropped.
    if (member.key == "php") {
      if (table == "require" && !constraint.empty()) {
        project.runtimes.push_back({"php", project.manifest.path, constraint});
      }
      continue;
    }
    stacks::add_declared(project, member.key, constraint, std::string(table));
    if (table == "require") stacks::match_frameworks(project, kFrameworks, member.key);
  }
}

}  // namespace

std::vector<stacks::RawStackProject> discover(const fileset::FileSet& files, const std::vector<std::string>& dirs) {
  return stacks::read_each(files, dirs, {"composer.json", "php", "PHP", "php", "composer"},
                           [&](stacks::RawStackProject& project, const std::string& text, const std::string& dir) {
    const json::ParseResult parsed = json::parse(text);
    // Gives false for text that is not a JSON object, before anything is written to the project.
    if (!parsed.ok() || !parsed.value.is_object()) return false;
    if (const json::Value* name = parsed.value.find("name"); name && name->is_string()) project.name = name->text();
    read_requirements(project, parsed.value, "require");
    read_requirements(project, parsed.value, "require-dev");
    const std::string artisan = fileset::path_in_record_dir(dir, "artisan");
    const bool has_artisan = files.contains(artisan);
    if (has_artisan) stacks::add_framework(project, "laravel", stacks::marker(artisan, "artisan"));
    // A package that says it is a library or a plugin (any type but
    // "project") extends the framework it requires; an application either
    // says "project" or, often, nothing at all.
    const json::Value* type = parsed.value.find("type");
    // `artisan` outranks the type. A `"type": "library"` that requires laravel/framework has its
    // frameworks cleared only when no `artisan` sits beside it.
    if (type && type->is_string() && type->text() != "project" && !has_artisan) project.frameworks.clear();
    return true;
  });
}

}  // namespace tessan::ecosystems::php
