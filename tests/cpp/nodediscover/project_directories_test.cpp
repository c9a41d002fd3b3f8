// Project directories: which directories hold a manifest of either ecosystem.
#include <gtest/gtest.h>

#include "ecosystems/boundary/project_directories.h"
#include "support/memory_files.h"

namespace tessan::ecosystems::boundary {
namespace {

// The paths present and the project directories expected, in byte order, with "" for the root.
struct Case {
  const char* label;
  std::vector<std::string> paths;
  std::vector<std::string> expected;
};

class ProjectDirectories : public ::testing::TestWithParam<Case> {};

TEST_P(ProjectDirectories, ListsEachManifestDirectoryOnce) {
  const Case& c = GetParam();
  auto files = testing::listed(c.paths);
  // Copying the set into a vector makes the comparison check order and single entries. For
  // example, "web" holds two manifests but must appear once.
  ProjectDirectorySet dirs = project_directories(*files);
  EXPECT_EQ(std::vector<std::string>(dirs.begin(), dirs.end()), c.expected);
}

// Only exact, case-sensitive file names count, and a manifest at the top level makes the root
// directory "" a project directory.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProjectDirectories,
    ::testing::Values(
        Case{"mixed", {"package.json", "web/package.json", "web/requirements.txt", "api/pyproject.toml"}, {"", "api", "web"}},
        Case{"every_name",
             {"a/package.json", "b/pyproject.toml", "c/requirements.txt", "d/Pipfile", "e/setup.py", "f/manage.py"},
             {"a", "b", "c", "d", "e", "f"}},
        Case{"lookalikes_do_not_count",
             {"a/requirements-dev.txt", "b/requirements/base.txt", "c/setup.cfg", "d/Pipfile.lock",
              "e/Package.json", "f/package.json.bak", "g/my-package.json"},
             {}},
        // "a-b" sorts before "a/b" byte-wise ('-' < '/').
        Case{"byte_order", {"a/b/package.json", "a-b/package.json", "a/package.json"}, {"a", "a-b", "a/b"}},
        Case{"empty", {}, {}}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace tessan::ecosystems::boundary
