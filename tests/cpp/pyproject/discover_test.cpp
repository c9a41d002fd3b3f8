// Which directories are Python projects, and which receive the entrypoint.
#include <gtest/gtest.h>

#include "ecosystems/python/discover.h"
#include "support/disk_files.h"

namespace tessan::ecosystems::python {
namespace {

using Tree = testing::DiskFiles;

TEST(Discover, ProjectDirectories) {
  struct Case {
    std::vector<std::string> paths;
    std::vector<std::string> dirs;
  };
  const std::vector<Case> cases = {
      {{"app.py"}, {"."}},
      {{"README.md", "docs/conf.txt"}, {}},
      {{"pyproject.toml", "services/api/requirements.txt"}, {".", "services/api"}},
      {{"services/api/pyproject.toml", "services/api/tools/setup.py", "services/api/requirements.txt"},
       {"services/api"}},
      // Only a pyproject claims the directories below it.
      {{"x/Pipfile", "x/y/requirements.txt", "x/y/z/setup.py"}, {"x", "x/y", "x/y/z"}},
      // Other requirement names and setup.cfg make no project; then any .py does, at the root.
      {{"requirements-dev.txt", "setup.cfg", "lib/tool.py"}, {"."}},
      {{"api/pyproject.toml", "api-v2/setup.py"}, {"api", "api-v2"}},
      // A nested pyproject claims every depth below it, but not its siblings
      // or the directories between it and the root.
      {{"pyproject.toml", "a/b/pyproject.toml", "a/b/c/d/requirements.txt", "a/requirements.txt", "a/bc/setup.py",
        "a/b/c/Pipfile"},
       {".", "a", "a/b", "a/bc"}},
  };
  for (const auto& c : cases) {
    std::map<std::string, std::string> files;
    for (const auto& p : c.paths) files[p] = "";
    const Tree tree(files);
    std::vector<std::string> dirs;
    for (const auto& project : discover(tree.files(), std::nullopt, ".", std::nullopt)) dirs.push_back(project.dir);
    EXPECT_EQ(dirs, c.dirs) << c.paths[0];
  }
}

TEST(Discover, OriginMatches) {
  struct Case {
    std::string origin, dir;
    bool matches;
  };
  for (const auto& c : std::vector<Case>{{".", ".", true},
                                         {"", "", true},
                                         {"apps/api", ".", false},
                                         {"apps/api", "", false},
                                         {"apps/api", "apps", true},
                                         {"apps/api", "apps/api", true},
                                         {"apps/api", "apps/ap", false},
                                         {"apps", "apps/api", false},
                                         {".", "apps", false}}) {
    EXPECT_EQ(origin_matches(c.origin, c.dir), c.matches) << c.origin << " in " << c.dir;
  }
}

}  // namespace
}  // namespace tessan::ecosystems::python
