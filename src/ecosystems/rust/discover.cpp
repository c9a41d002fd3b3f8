/*
 * Turns each Cargo.toml that has a [package] table into a Rust project record. The record carries
 * the crate's name, its Rust version pins from rust-version and the toolchain files, its declared
 * dependencies with any detected web frameworks, and its binary target. A manifest that fails to
 * parse, lacks a package table or builds no binary is dropped by returning false to read_each.
 * Tauri crates are kept but marked excluded.
 */
#include "ecosystems/rust/discover.h"

#include "ecosystems/python/toml_value.h"
#include "ecosystems/stacks/line_reader.h"
#include "ecosystems/stacks/read_each.h"
#include "fileset/paths.h"

namespace tessan::ecosystems::rust {

namespace {

using python::manifest::TomlValue;
using stacks::RawStackProject;

constexpr stacks::FrameworkRow kFrameworks[] = {
    {"axum", "axum"}, {"actix-web", "actix-web"}, {"rocket", "rocket"}, {"warp", "warp"}, {"poem", "poem"},
};

// Returns null when the key is missing or holds anything other than a string.
const std::string* string_at(const TomlValue& table, std::string_view key) {
  const TomlValue* v = table.find(key);
  return v && v->is_string() ? &v->text : nullptr;
}

void read_dependencies(RawStackProject& project, const TomlValue& manifest, std::string_view table_name) {
  const TomlValue* table = manifest.find(table_name);
  if (!table || !table->is_table()) return;
  for (const auto& [key, value] : table->table) {
    // `name = { package = "real-name", ... }` renames a dependency.
    std::string package = key;
    std::string version;
    // A plain string is the version. A table may rename the dependency through `package` and give
    // a `version`. Any other value adds the dependency with an empty version.
    if (value.is_string()) {
      version = value.text;
    } else if (value.is_table()) {
      if (const std::string* real = string_at(value, "package")) package = *real;
      if (const std::string* v = string_at(value, "version")) version = *v;
    }
    // Frameworks and the Tauri exclusion are looked for only in [dependencies]. Entries of every
    // table are still recorded, each with its table name as the group.
    if (table_name == "dependencies") stacks::match_frameworks(project, kFrameworks, package);
    if (table_name == "dependencies" && package == "tauri") project.excluded = true;
    stacks::add_declared(project, std::move(package), std::move(version), std::string(table_name));
  }
}

/// The binary to build and run: the one `[[bin]]`, else the package's own
/// `src/main.rs`; nothing when there are several or none.
std::optional<std::string> binary(const fileset::FileSet& files, const std::string& dir, const TomlValue& manifest,
                                  const std::optional<std::string>& package_name, size_t& count) {
  std::vector<std::string> names;
  if (const TomlValue* bins = manifest.find("bin"); bins && bins->is_array()) {
    for (const TomlValue& bin : bins->array) {
      if (const std::string* name = bin.is_table() ? string_at(bin, "name") : nullptr) names.push_back(*name);
    }
  }
  // src/main.rs counts as a binary only when the package has a name to give it.
  if (files.contains(fileset::path_in_record_dir(dir, "src/main.rs")) && package_name) names.push_back(*package_name);
  for (std::string_view path : files.under(fileset::path_in_record_dir(dir, "src/bin"))) {
    // Files under src/bin are counted without reading their names. The "?" placeholder keeps the
    // count right while ruling out a single-name answer.
    if (path.ends_with(".rs")) names.emplace_back("?");
  }
  count = names.size();
  // The count comes back even when no name does: one [[bin]] named "x" plus src/main.rs in package
  // "p" gives a count of 2 and no name, and the caller still keeps the crate.
  if (names.size() != 1 || names.front() == "?") return std::nullopt;
  return names.front();
}

void read_toolchain(const fileset::FileSet& files, RawStackProject& project, const std::string& dir) {
  const std::string toml_path = fileset::path_in_record_dir(dir, "rust-toolchain.toml");
  // A readable rust-toolchain.toml settles the matter even if it fails to parse or has no string
  // channel; the plain file is read only when the .toml one cannot be.
  if (const auto text = files.read_str(toml_path)) {
    auto parsed = python::manifest::parse_toml(*text);
    if (const TomlValue* root = std::get_if<TomlValue>(&parsed)) {
      const TomlValue* toolchain = root->find("toolchain");
      if (const std::string* channel = toolchain ? string_at(*toolchain, "channel") : nullptr) {
        project.runtimes.push_back({"rust", toml_path, *channel});
      }
    }
    return;
  }
  const std::string plain = fileset::path_in_record_dir(dir, "rust-toolchain");
  if (const auto text = files.read_str(plain)) {
    const auto lines = stacks::lines_of(*text);
    const std::string_view channel = lines.empty() ? std::string_view() : stacks::trim(lines.front());
    // Only the trimmed first line is used, and a line containing '=' is not taken as a channel
    // name.
    if (!channel.empty() && channel.find('=') == std::string_view::npos) {
      project.runtimes.push_back({"rust", plain, std::string(channel)});
    }
  }
}

}  // namespace

std::vector<RawStackProject> discover(const fileset::FileSet& files, const std::vector<std::string>& dirs) {
  return stacks::read_each(files, dirs, {"Cargo.toml", "rust", "Rust", "rust", "cargo"},
                           [&](stacks::RawStackProject& project, const std::string& text, const std::string& dir) {
    auto parsed = python::manifest::parse_toml(text);
    const TomlValue* manifest = std::get_if<TomlValue>(&parsed);
    const TomlValue* package = manifest ? manifest->find("package") : nullptr;
    // A workspace's own manifest without a package builds nothing itself.
    if (!package || !package->is_table()) return false;
    if (const std::string* name = string_at(*package, "name")) project.name = *name;
    if (const std::string* version = string_at(*package, "rust-version")) {
      project.runtimes.push_back({"rust", project.manifest.path, *version});
    }
    read_toolchain(files, project, dir);
    read_dependencies(project, *manifest, "dependencies");
    read_dependencies(project, *manifest, "dev-dependencies");
    read_dependencies(project, *manifest, "build-dependencies");
    size_t binaries = 0;
    const auto built = binary(files, dir, *manifest, project.name, binaries);
    // `binaries` counts every candidate, so a crate with several binaries is kept but gets no
    // build target.
    if (binaries == 0) return false;  // a library
    // A member of a workspace builds into the workspace's target directory,
    // which its own manifest does not name: only the root's path is certain.
    if (dir.empty()) project.build_target = built;
    if (stacks::has_component(dir, {"src-tauri"})) project.excluded = true;
    return true;
  });
}

}  // namespace tessan::ecosystems::rust
