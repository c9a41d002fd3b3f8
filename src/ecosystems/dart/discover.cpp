/*
 * Reads each pubspec.yaml line by line instead of with a YAML parser, remembering the current
 * top-level key. A top-level `name` sets the project name. Entries indented exactly two spaces
 * become runtimes under `environment` and declared dependencies under `dependencies` or
 * `dev_dependencies`. A `flutter` dependency adds the flutter framework and marks a static site
 * only when web/index.html exists in the project directory.
 */
#include "ecosystems/dart/discover.h"

#include "ecosystems/stacks/line_reader.h"
#include "ecosystems/stacks/read_each.h"
#include "fileset/paths.h"

namespace tessan::ecosystems::dart {

namespace {

/// A YAML scalar as pubspec files write them: plain or quoted.
std::string scalar(std::string_view value) {
  // A comment must follow a space, so "a#b" keeps its '#'. Quotes are removed only as a matching
  // pair: "'3.0'" gives 3.0, and a lone quote stays.
  value = stacks::trim(stacks::before_comment(value, " #"));
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
    value = value.substr(1, value.size() - 2);
  }
  return std::string(value);
}

size_t indentation(std::string_view line) {
  size_t n = 0;
  while (n < line.size() && line[n] == ' ') ++n;
  return n;
}

}  // namespace

std::vector<stacks::RawStackProject> discover(const fileset::FileSet& files, const std::vector<std::string>& dirs) {
  return stacks::read_each(files, dirs, {"pubspec.yaml", "dart", "Dart", "dart", "pub"},
                           [&](stacks::RawStackProject& project, const std::string& text, const std::string& dir) {
    // Only the top-level keys and the entries one level below them matter.
    std::string section;
    for (std::string_view line : stacks::lines_of(text)) {
      // Blank and comment lines are skipped before their indentation is read, so they never reset
      // the section.
      if (stacks::trim(line).empty() || stacks::trim(line).starts_with('#')) continue;
      const size_t indent = indentation(line);
      const std::string_view body = stacks::trim(line);
      const size_t colon = body.find(':');
      // Lines without a colon, such as list items, carry no key and are skipped.
      if (colon == std::string_view::npos) continue;
      const std::string_view key = body.substr(0, colon);
      const std::string value = scalar(body.substr(colon + 1));
      // Every top-level key replaces the section, including keys with no value.
      if (indent == 0) {
        section = std::string(key);
        if (key == "name" && !value.empty()) project.name = value;
        continue;
      }
      // Deeper lines are ignored. In "  flutter:" followed by "    sdk: flutter", only the flutter
      // key at indent 2 is read, with an empty value.
      if (indent != 2) continue;
      if (section == "environment" && key == "sdk" && !value.empty()) {
        project.runtimes.push_back({"dart", project.manifest.path, value});
      } else if (section == "environment" && key == "flutter" && !value.empty()) {
        project.runtimes.push_back({"flutter", project.manifest.path, value});
      } else if (section == "dependencies" || section == "dev_dependencies") {
        stacks::add_declared(project, std::string(key), value, section);
        // Only a runtime dependency on flutter counts; one in dev_dependencies does not.
        if (section == "dependencies" && key == "flutter") {
          // Resolved against the pubspec's own directory in record notation.
          const std::string web_index = fileset::path_in_record_dir(dir, "web/index.html");
          // A Flutter application reaches the web only through its web target.
          if (files.contains(web_index)) {
            stacks::add_framework(project, "flutter", stacks::declared_evidence(project.manifest.path, key));
            stacks::add_framework(project, "flutter", stacks::marker(web_index, "web/index.html"));
            project.static_site = true;
          }
        }
      }
    }
    return true;
  });
}

}  // namespace tessan::ecosystems::dart
