/*
 * Reads JVM build descriptions into JvmBuild records. read_pom walks a parsed pom.xml tree, while
 * read_gradle and read_gradle_settings_name scan Gradle scripts line by line as plain text. Both
 * paths flag Kotlin from a kotlin-stdlib dependency, plus the Kotlin Maven plugin or Gradle's
 * Kotlin markers. They collect dependencies as group, artifact, version and scope strings. Gradle
 * dependencies pass through read_coordinates, which accepts a string only when it looks like
 * colon-separated coordinates, and the Java version comes from the first line that yields digits
 * after a known marker.
 */
#include "ecosystems/java/maven.h"

#include "ecosystems/stacks/line_reader.h"
#include "lib/xml/xml.h"

namespace tessan::ecosystems::java {

namespace {

std::string child_text(const xml::Element& element, std::string_view name) {
  const xml::Element* c = element.child(name);
  // A missing element and whitespace-only text both give an empty string, which callers treat as
  // absent.
  return c ? std::string(stacks::trim(c->text)) : std::string();
}

std::optional<std::string> java_version(const xml::Element& project) {
  const xml::Element* properties = project.child("properties");
  if (!properties) return std::nullopt;
  // Keys are tried in this order and the first non-empty value wins, so java.version beats
  // maven.compiler.release.
  for (std::string_view key : {"java.version", "maven.compiler.release", "maven.compiler.source"}) {
    std::string value = child_text(*properties, key);
    if (!value.empty()) return value;
  }
  return std::nullopt;
}

}  // namespace

std::optional<JvmBuild> read_pom(std::string_view text) {
  const xml::Document doc = xml::parse(text);
  // The root is matched on its local name, so a namespace-prefixed project element is accepted.
  if (!doc.root || doc.root->local_name() != "project") return std::nullopt;
  const xml::Element& project = *doc.root;
  JvmBuild build;
  if (std::string name = child_text(project, "artifactId"); !name.empty()) build.name = name;
  if (std::string packaging = child_text(project, "packaging"); !packaging.empty()) build.packaging = packaging;
  build.java_version = java_version(project);
  if (const xml::Element* dependencies = project.child("dependencies")) {
    for (const xml::Element& dep : dependencies->children) {
      if (dep.local_name() != "dependency") continue;
      // Aggregate initialisation follows JvmDependency's field order: group, artifact, version,
      // scope.
      JvmDependency d{child_text(dep, "groupId"), child_text(dep, "artifactId"), child_text(dep, "version"),
                      child_text(dep, "scope")};
      if (d.group == "org.jetbrains.kotlin" && d.artifact.starts_with("kotlin-stdlib")) build.kotlin = true;
      build.dependencies.push_back(std::move(d));
    }
  }
  if (const xml::Element* b = project.child("build")) {
    if (const xml::Element* plugins = b->child("plugins")) {
      for (const xml::Element& plugin : plugins->children) {
        if (plugin.local_name() != "plugin") continue;
        const std::string artifact = child_text(plugin, "artifactId");
        if (artifact == "kotlin-maven-plugin") build.kotlin = true;
        // Stored as groupId:artifactId; a plugin without a groupId gives ":artifact".
        build.plugins.push_back(child_text(plugin, "groupId") + ":" + artifact);
      }
    }
  }
  return build;
}

namespace {

/// The digits after `marker` on the line ("17" of `JavaLanguageVersion.of(17)`).
std::optional<std::string> digits_after(std::string_view line, std::string_view marker) {
  const size_t at = line.find(marker);
  if (at == std::string_view::npos) return std::nullopt;
  size_t start = at + marker.size();
  // Skips the spaces, quotes, `=` and `(` between the marker and the number, so
  // `sourceCompatibility = '11'` and `jvmToolchain(17)` both reach the digits.
  while (start < line.size() && (line[start] == ' ' || line[start] == '"' || line[start] == '\'' ||
                                 line[start] == '=' || line[start] == '(')) {
    ++start;
  }
  size_t end = start;
  while (end < line.size() && ((line[end] >= '0' && line[end] <= '9') || line[end] == '.' || line[end] == '_')) ++end;
  if (end == start) return std::nullopt;
  std::string out(line.substr(start, end - start));
  // Underscores become dots before the `1.` cut, so `VERSION_17` gives "17" and
  // `sourceCompatibility = 1.8` gives "8".
  for (char& c : out) {
    if (c == '_') c = '.';
  }
  if (out.starts_with("1.") && out.size() > 2) out = out.substr(2);  // VERSION_1_8 is Java 8
  return out;
}

void read_coordinates(JvmBuild& build, std::string_view text) {
  // "group:artifact" or "group:artifact:version", as dependency notations write them.
  const size_t first = text.find(':');
  // Rejects text with no colon, a leading colon or any space, so ordinary quoted strings are not
  // taken as coordinates. "g:a:1.0" gives group g, artifact a and version 1.0, "g:a" leaves the
  // version empty, and "g:a:1.0:jdk8" keeps "1.0:jdk8" as the version.
  if (first == std::string_view::npos || first == 0 || text.find(' ') != std::string_view::npos) return;
  const size_t second = text.find(':', first + 1);
  JvmDependency dep;
  dep.group = std::string(text.substr(0, first));
  dep.artifact = std::string(text.substr(first + 1, second == std::string_view::npos ? std::string_view::npos
                                                                                     : second - first - 1));
  if (second != std::string_view::npos) dep.version = std::string(text.substr(second + 1));
  // An empty artifact, as in "g::1.0", adds nothing.
  if (dep.artifact.empty()) return;
  if (dep.group == "org.jetbrains.kotlin" && dep.artifact.starts_with("kotlin-stdlib")) build.kotlin = true;
  build.dependencies.push_back(std::move(dep));
}

/// The quoted value after `key` on the line (`name: 'x'` gives "x").
std::string value_after(std::string_view line, std::string_view key) {
  const size_t at = line.find(key);
  if (at == std::string_view::npos) return {};
  const auto q = stacks::quoted_at(line, at + key.size());
  return q ? std::string(q->text) : std::string();
}

/// `implementation group: 'g', name: 'a', version: 'v'`, Groovy's map
/// notation of a dependency.
void read_map_notation(JvmBuild& build, std::string_view line) {
  // A missing group gives ":name" and a missing name gives "g:"; read_coordinates rejects both, so
  // an incomplete map adds no dependency.
  std::string coordinates = value_after(line, "group:") + ":" + value_after(line, "name:");
  if (std::string version = value_after(line, "version:"); !version.empty()) coordinates += ":" + version;
  read_coordinates(build, coordinates);
}

}  // namespace

JvmBuild read_gradle(std::string_view text) {
  JvmBuild build;
  for (std::string_view raw : stacks::lines_of(text)) {
    const std::string_view line = stacks::trim(stacks::before_comment(raw, "//"));
    if (line.empty()) continue;
    // Only the first line that yields a version sets it, and within a line the markers are tried
    // in list order.
    if (!build.java_version) {
      for (std::string_view marker : {"JavaLanguageVersion.of", "JavaVersion.VERSION_", "sourceCompatibility",
                                      "jvmToolchain"}) {
        if (auto v = digits_after(line, marker)) {
          build.java_version = *v;
          break;
        }
      }
    }
    if (line.find("kotlin(\"jvm\")") != std::string_view::npos ||
        line.find("org.jetbrains.kotlin") != std::string_view::npos) {
      build.kotlin = true;
    }
    const stacks::Words words = stacks::split_first_word(line);
    // A line whose first word begins with "id", or that starts with `apply plugin`, adds every
    // quoted string on it as a plugin and none as a dependency.
    if (words.first.starts_with("id") || line.starts_with("apply plugin")) {
      for (std::string_view q : stacks::quoted_strings(line)) build.plugins.emplace_back(q);
      continue;
    }
    // Map notation is recognised by both keys on one line; its quoted values are not read again as
    // coordinates.
    if (line.find("group:") != std::string_view::npos && line.find("name:") != std::string_view::npos) {
      read_map_notation(build, line);
      continue;
    }
    // Any other quoted string on any line is offered as coordinates, so a dependency line needs no
    // recognised configuration name.
    for (std::string_view q : stacks::quoted_strings(line)) read_coordinates(build, q);
  }
  return build;
}

std::optional<std::string> read_gradle_settings_name(std::string_view text) {
  for (std::string_view raw : stacks::lines_of(text)) {
    const std::string_view line = stacks::trim(raw);
    // The first rootProject.name line with a quoted value wins; lines of that name without one are
    // passed over.
    if (!line.starts_with("rootProject.name")) continue;
    if (auto q = stacks::quoted_at(line)) return std::string(q->text);
  }
  return std::nullopt;
}

}  // namespace tessan::ecosystems::java
