/*
 * Sorts a requested path into a reason and a priority from its base name and extension; the checks
 * run in a fixed order and the first match decides. For example, "setup.py" is a manifest (10)
 * before it could count as a script (40). The same name tests also decide which scripts may be
 * requested without being allowed first.
 */
#include "fileset/request_kind.h"

#include <array>

#include "fileset/deploy_file_names.h"

namespace tessan::fileset {

namespace {

// For example, "svc/requirements/base.txt" counts through the nested directory rule, while
// "requirements/base.txt" holds no "/requirements/" and counts only through its name; the size
// check keeps a bare ".txt" out.
bool is_manifest(std::string_view path, std::string_view name) {
  static constexpr std::array<std::string_view, 15> kManifests = {
      "pyproject.toml", "package.json", "Pipfile",    "setup.py",     "setup.cfg",
      "pnpm-workspace.yaml", "go.mod",   "composer.json", "Gemfile",  "pom.xml",
      "build.gradle",   "build.gradle.kts", "Cargo.toml", "mix.exs",  "pubspec.yaml"};
  for (std::string_view m : kManifests) {
    if (name == m) return true;
  }
  // Any name ending in ".csproj" counts, and so does any "requirements*.txt", such as
  // "requirements-dev.txt".
  if (name.ends_with(".csproj")) return true;
  if (name.starts_with("requirements") && name.ends_with(".txt")) return true;
  // Files of a nested requirements/ directory (a top-level one does not count).
  return path.find("/requirements/") != std::string_view::npos && name.size() > 3 && name.ends_with(".txt");
}

bool is_runtime_metadata(std::string_view name) {
  // Only exact base names count here; no extension or prefix rule applies.
  static constexpr std::array<std::string_view, 8> kPins = {
      ".python-version", ".nvmrc", ".node-version", ".tool-versions", ".ruby-version", "rust-toolchain.toml",
      "rust-toolchain", "global.json"};
  for (std::string_view pin : kPins) {
    if (name == pin) return true;
  }
  return false;
}

}  // namespace

std::string_view basename(std::string_view path) {
  const size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

bool is_script(std::string_view path) {
  // Single-file components hold script too: they are read for the
  // variables their code reads, so a caller's hints may name them.
  static constexpr std::array<std::string_view, 13> kExtensions = {
      "py", "pyw", "js", "jsx", "mjs", "cjs", "ts", "tsx", "mts", "cts", "vue", "svelte", "astro"};
  const size_t dot = path.rfind('.');
  // The extension is taken after the last `.` of the whole path, so "app/main.tsx" gives "tsx" and
  // a path without a dot is compared whole.
  const std::string_view ext = dot == std::string_view::npos ? path : path.substr(dot + 1);
  for (std::string_view e : kExtensions) {
    if (ext == e) return true;
  }
  return false;
}

bool is_manifest_or_config_script(std::string_view path) {
  // "vite.config.ts" matches through ".config.", and any name that `deploy_file_kind` recognizes
  // matches too.
  const std::string_view name = basename(path);
  return name == "manage.py" || name == "setup.py" || name.find(".config.") != std::string_view::npos ||
         deploy_file_kind(name).has_value();
}

// First matching row wins.
RequestKind request_kind(std::string_view path) {
  const std::string_view name = basename(path);
  // Manifests are tested first, so "setup.py" and "package.json" get 10 whatever the later rows
  // would say.
  if (is_manifest(path, name)) return {"application manifest", 10};
  // Ignore rules get priority 0, the most urgent class.
  if (name == ".gitignore") return {"ignore rules", kIgnoreRulesPriority};
  if (is_runtime_metadata(name)) return {"runtime metadata", 20};
  // Deploy files are configuration, even those written in Python.
  if (deploy_file_kind(name)) return {"application configuration", 30};
  if (is_script(path)) return {"script discovery hint", kScriptHintPriority};
  // Anything no row matched, such as "config/app.yaml", is asked for as configuration at 30.
  return {"application configuration", 30};
}

}  // namespace tessan::fileset
