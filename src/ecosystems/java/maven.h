// pom.xml: the coordinates, Java version and dependencies a Maven project
// declares (https://maven.apache.org/pom.html). Properties are not
// interpolated and parents are not followed.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessan::ecosystems::java {

struct JvmDependency {
  std::string group;
  std::string artifact;
  std::string version;
  std::string scope;
};

struct JvmBuild {
  std::optional<std::string> name;
  std::optional<std::string> java_version;
  std::optional<std::string> packaging;
  std::vector<JvmDependency> dependencies;
  /// Group:artifact of the build's plugins (Maven) or plugin ids (Gradle).
  std::vector<std::string> plugins;
  bool kotlin = false;
};

/// Nothing when the text is not an XML document with a `project` root.
std::optional<JvmBuild> read_pom(std::string_view text);

/// A Gradle build script, Groovy or Kotlin, read as lines of text.
JvmBuild read_gradle(std::string_view text);

/// `rootProject.name` of a Gradle settings script.
std::optional<std::string> read_gradle_settings_name(std::string_view text);

}  // namespace tessan::ecosystems::java
