/*
 * Turns Maven and Gradle build directories into stack project records. discover reads every Maven
 * directory first, then skips any Gradle directory already read as Maven; both passes skip
 * directories that stacks::in_tool_output flags. maven_project and gradle_project create the
 * record for their manifest and return nothing when its text cannot be read, or, for Maven, when
 * read_pom rejects it. Each then hands the parsed JvmBuild to fill, which records the name, the
 * Kotlin language, the Java runtime pin, the declared dependencies and the frameworks named by
 * dependencies and plugins.
 */
#include "ecosystems/java/discover.h"

#include <set>

#include "ecosystems/java/maven.h"
#include "fileset/paths.h"

namespace tessan::ecosystems::java {

namespace {

using stacks::RawStackProject;

/// The framework a dependency names, by group and artifact.
std::optional<std::string_view> framework_of(const JvmDependency& dep) {
  // Only the web and webflux starters mark Spring Boot. Quarkus and Micronaut match on the group
  // alone, either exactly or as a sub-group, so io.quarkus.arc counts while io.quarkusx does not.
  if (dep.group == "org.springframework.boot" &&
      (dep.artifact == "spring-boot-starter-web" || dep.artifact == "spring-boot-starter-webflux")) {
    return "spring-boot";
  }
  if (dep.group == "io.quarkus" || dep.group.starts_with("io.quarkus.")) return "quarkus";
  if (dep.group == "io.micronaut" || dep.group.starts_with("io.micronaut.")) return "micronaut";
  return std::nullopt;
}

void fill(RawStackProject& project, const JvmBuild& build) {
  if (build.name) project.name = build.name;
  if (build.kotlin) {
    project.language = "kotlin";
    project.stack = "Kotlin";
  }
  // The runtime pin carries the manifest path that declared the version.
  if (build.java_version) project.runtimes.push_back({"java", project.manifest.path, *build.java_version});
  // An aggregator's dependencies are its modules' to use, not its own.
  const bool aggregator = build.packaging == "pom";
  for (const JvmDependency& dep : build.dependencies) {
    const std::string name = dep.group + ":" + dep.artifact;
    // Every dependency is declared, test ones included, and an empty scope is recorded as compile.
    stacks::add_declared(project, name, dep.version, dep.scope.empty() ? "compile" : dep.scope);
    // Test-scoped dependencies, and all dependencies of a pom-packaged aggregator, stay declared
    // but never name a framework.
    if (aggregator || dep.scope == "test" || dep.scope == "testImplementation") continue;
    if (auto framework = framework_of(dep)) {
      stacks::add_framework(project, *framework, stacks::declared_evidence(project.manifest.path, name));
    }
  }
  for (const std::string& plugin : build.plugins) {
    // An aggregator's plugins name no framework either; the break makes the loop do nothing for
    // it.
    if (aggregator) break;
    if (plugin == "io.quarkus") {
      stacks::add_framework(project, "quarkus", stacks::declared_evidence(project.manifest.path, plugin));
    } else if (plugin.starts_with("io.micronaut.application")) {
      stacks::add_framework(project, "micronaut", stacks::declared_evidence(project.manifest.path, plugin));
    }
  }
}

std::optional<RawStackProject> maven_project(const fileset::FileSet& files, const std::string& dir) {
  RawStackProject project = stacks::new_project(dir, "pom.xml", "java", "Java", "java", "maven");
  const auto text = files.read_str(project.manifest.path);
  if (!text) return std::nullopt;
  const auto build = read_pom(*text);
  if (!build) return std::nullopt;
  fill(project, *build);
  // tool_wrapper is true when an mvnw script sits in the same directory as the pom.
  project.tool_wrapper = files.contains(fileset::path_in_record_dir(dir, "mvnw"));
  return project;
}

std::optional<RawStackProject> gradle_project(const fileset::FileSet& files, const std::string& dir) {
  // When both build.gradle.kts and build.gradle exist, the Kotlin script is the one read.
  const bool kts = files.contains(fileset::path_in_record_dir(dir, "build.gradle.kts"));
  RawStackProject project =
      stacks::new_project(dir, kts ? "build.gradle.kts" : "build.gradle", "java", "Java", "java", "gradle");
  const auto text = files.read_str(project.manifest.path);
  if (!text) return std::nullopt;
  fill(project, read_gradle(*text));
  // The Kotlin settings script is tried first. The first readable settings file ends the search
  // even if it sets no rootProject.name, and in that case the name fill chose stays.
  for (std::string_view settings : {"settings.gradle.kts", "settings.gradle"}) {
    if (const auto s = files.read_str(fileset::path_in_record_dir(dir, settings))) {
      if (auto name = read_gradle_settings_name(*s)) project.name = *name;
      break;
    }
  }
  project.tool_wrapper = files.contains(fileset::path_in_record_dir(dir, "gradlew"));
  return project;
}

}  // namespace

std::vector<RawStackProject> discover(const fileset::FileSet& files, const std::vector<std::string>& maven_dirs,
                                      const std::vector<std::string>& gradle_dirs) {
  std::vector<RawStackProject> out;
  // Views into maven_dirs used for the Gradle skip test; they stay valid because maven_dirs
  // outlives both loops.
  const std::set<std::string_view> maven(maven_dirs.begin(), maven_dirs.end());
  for (const std::string& dir : maven_dirs) {
    if (stacks::in_tool_output(dir)) continue;
    if (auto project = maven_project(files, dir)) out.push_back(std::move(*project));
  }
  for (const std::string& dir : gradle_dirs) {
    if (stacks::in_tool_output(dir) || maven.contains(dir)) continue;
    if (auto project = gradle_project(files, dir)) out.push_back(std::move(*project));
  }
  return out;
}

}  // namespace tessan::ecosystems::java
