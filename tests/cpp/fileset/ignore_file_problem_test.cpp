// An ignore file the walk cannot apply is named with the reason, and its
// rules are missing, so the set is incomplete.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

#include "fileset/walk.h"
#include "support/temp_tree.h"

namespace tessan::fileset {
namespace {

using testing::TempTree;

TEST(WalkIgnoreProblems, UnusableIgnoreFilesAreNamedWithTheReason) {
  struct Case {
    const char* name;
    std::function<void(const TempTree&)> make;
    std::vector<std::string> extra;
    const char* issue_path;
    const char* message;
  };
  const Case cases[] = {
      {"fifo", [](const TempTree& t) { ASSERT_EQ(::mkfifo(t.path("sub/.gitignore").c_str(), 0644), 0); }, {},
       "sub/.gitignore", "ignore file is not a regular file"},
      {"too_large", [](const TempTree& t) { t.write("sub/.gitignore", std::string(2097153, '#')); }, {},
       "sub/.gitignore", "ignore file is larger than 2097152 bytes"},
      {"extra_name_fifo", [](const TempTree& t) { ASSERT_EQ(::mkfifo(t.path(".dockerignore").c_str(), 0644), 0); },
       {".dockerignore"}, ".dockerignore", "ignore file is not a regular file"},
  };
  for (const Case& c : cases) {
    TempTree tree;
    tree.write("sub/app.py", "x");
    c.make(tree);
    const auto set = walk_fs(tree.path(), std::nullopt, false, c.extra, std::nullopt);
    ASSERT_EQ(set->issues().size(), 1u) << c.name;
    EXPECT_EQ(set->issues()[0].path, c.issue_path) << c.name;
    EXPECT_EQ(set->issues()[0].message, c.message) << c.name;
    EXPECT_TRUE(set->incomplete()) << c.name;
    EXPECT_TRUE(set->contains("sub/app.py")) << c.name;
  }
}

// A link stays silently absent, like every link the walk does not take.
TEST(WalkIgnoreProblems, LinkedIgnoreFileRaisesNoIssue) {
  TempTree tree;
  tree.write("elsewhere.txt", "*.py\n");
  tree.symlink("elsewhere.txt", ".gitignore");
  tree.write("app.py", "x");
  const auto set = walk_fs(tree.path(), std::nullopt, false, {}, std::nullopt);
  EXPECT_TRUE(set->issues().empty());
  EXPECT_TRUE(set->contains("app.py"));
}

}  // namespace
}  // namespace tessan::fileset
