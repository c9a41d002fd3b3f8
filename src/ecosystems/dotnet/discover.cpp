/*
 * Reads each .csproj path the caller passes into a raw C# project, keeps one project per
 * directory, then looks for a global.json SDK pin for each kept project. read_project parses the
 * XML, requires a root `Project` element, marks ASP.NET Core when the Sdk attribute starts with
 * the Web SDK, and feeds PropertyGroup and ItemGroup children to read_properties and
 * read_references. discover gathers results in a map keyed by directory, so the output comes out
 * in directory order. read_sdk_pin runs only after that choice, once per kept project.
 */
#include "ecosystems/dotnet/discover.h"

#include <map>

#include "ecosystems/stacks/line_reader.h"
#include "fileset/paths.h"
#include "lib/json/json.h"
#include "lib/xml/xml.h"

namespace tessan::ecosystems::dotnet {

namespace {

using stacks::RawStackProject;

void read_properties(RawStackProject& project, const xml::Element& group) {
  for (const xml::Element& property : group.children) {
    const std::string_view name = property.local_name();
    const std::string value(stacks::trim(property.text));
    if (value.empty()) continue;
    // TargetFrameworks keeps its whole value as one runtime entry, so "net6.0;net8.0" stays one
    // string rather than being split.
    if (name == "TargetFramework" || name == "TargetFrameworks") {
      project.runtimes.push_back({"dotnet", project.manifest.path, value});
    } else if (name == "AssemblyName") {
      project.name = value;
    }
  }
}

void read_references(RawStackProject& project, const xml::Element& group) {
  for (const xml::Element& item : group.children) {
    if (item.local_name() != "PackageReference") continue;
    std::string include;
    std::string version;
    // A Version attribute wins; the nested `<Version>` element is read only when no attribute gave
    // a non-empty version, and an item without Include is dropped.
    for (const auto& [key, value] : item.attributes) {
      if (key == "Include") include = value;
      if (key == "Version") version = value;
    }
    if (version.empty()) {
      if (const xml::Element* v = item.child("Version")) version = std::string(stacks::trim(v->text));
    }
    if (!include.empty()) stacks::add_declared(project, include, version, "PackageReference");
  }
}

std::optional<RawStackProject> read_project(const fileset::FileSet& files, const std::string& path) {
  const auto [dir, file_name] = fileset::split_dir_name(path);
  RawStackProject project = stacks::new_project(dir, file_name, "csharp", ".NET", "dotnet", "dotnet");
  project.manifest.kind = "csproj";
  // The default name is the file name up to its last dot, so "Api.csproj" gives "Api"; a non-empty
  // AssemblyName property replaces it.
  project.name = std::string(file_name.substr(0, file_name.rfind('.')));
  const auto text = files.read_str(path);
  // An unreadable file or a root other than `Project` yields no project, so it cannot claim its
  // directory.
  if (!text) return std::nullopt;
  const xml::Document doc = xml::parse(*text);
  if (!doc.root || doc.root->local_name() != "Project") return std::nullopt;
  for (const auto& [key, value] : doc.root->attributes) {
    if (key == "Sdk" && value.starts_with("Microsoft.NET.Sdk.Web")) {
      stacks::add_framework(project, "aspnet-core", stacks::marker(path, "Sdk=\"" + value + "\""));
    }
  }
  for (const xml::Element& child : doc.root->children) {
    if (child.local_name() == "PropertyGroup") read_properties(project, child);
    if (child.local_name() == "ItemGroup") read_references(project, child);
  }
  return project;
}

/// The SDK version global.json pins, from the project's directory up.
void read_sdk_pin(const fileset::FileSet& files, RawStackProject& project) {
  // Walks from the project directory up toward the root ("." is written as the empty directory),
  // stopping at the first global.json found even when it holds no usable sdk.version.
  std::string dir = project.dir == "." ? std::string() : project.dir;
  for (;;) {
    const std::string path = fileset::path_in_record_dir(dir, "global.json");
    if (files.contains(path)) {
      const auto text = files.read_str(path);
      if (!text) return;
      const json::ParseResult parsed = json::parse(*text);
      const json::Value* sdk = parsed.ok() ? parsed.value.find("sdk") : nullptr;
      const json::Value* version = sdk ? sdk->find("version") : nullptr;
      if (version && version->is_string()) project.runtimes.push_back({"dotnet-sdk", path, version->text()});
      return;
    }
    if (dir.empty()) return;
    // The root, the empty directory, is checked last; the loop ends right after it.
    dir = std::string(fileset::split_dir_name(dir).dir);
  }
}

// A project counts as web when it has any framework, which read_project adds only for the Web SDK.
bool web(const RawStackProject& project) { return !project.frameworks.empty(); }

}  // namespace

std::vector<RawStackProject> discover(const fileset::FileSet& files, const std::vector<std::string>& project_files) {
  std::map<std::string, RawStackProject> by_dir;
  for (const std::string& path : project_files) {
    // Projects inside tool output directories are skipped before their file is parsed.
    if (stacks::in_tool_output(fileset::split_dir_name(path).dir)) continue;
    auto project = read_project(files, path);
    if (!project) continue;
    // try_emplace leaves `project` whole when the directory has one already.
    auto [it, inserted] = by_dir.try_emplace(project->dir, std::move(*project));
    // Only a non-web incumbent is replaced, and only by a web project, so between two web or two
    // non-web projects the first in input order stays.
    if (!inserted && !web(it->second) && web(*project)) it->second = std::move(*project);
  }
  std::vector<RawStackProject> out;
  for (auto& [dir, project] : by_dir) {
    read_sdk_pin(files, project);
    out.push_back(std::move(project));
  }
  return out;
}

}  // namespace tessan::ecosystems::dotnet
