// Java and Kotlin projects: a Maven pom.xml or a Gradle build script.
#pragma once

#include <string>
#include <vector>

#include "ecosystems/stacks/raw_project.h"
#include "fileset/file_set.h"

namespace tessan::ecosystems::java {

/// The project of each directory in `maven_dirs` (holding pom.xml) and in
/// `gradle_dirs` (holding build.gradle or build.gradle.kts); a directory
/// with both is read as Maven's.
std::vector<stacks::RawStackProject> discover(const fileset::FileSet& files, const std::vector<std::string>& maven_dirs,
                                              const std::vector<std::string>& gradle_dirs);

}  // namespace tessan::ecosystems::java
