// Which project owns each file, against the nearest project found by walking
// up from each file's directory, over trees whose directories are entered,
// left and entered again in path order.
#include "ecosystems/node/file_ownership.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/memory_files.h"

namespace tessan::ecosystems::node {
namespace {

using testing::listing_of;

// Walks up from each file's directory, giving the file to the first project met. For example,
// "a/b/c/f" tries "a/b/c", "a/b", "a" and then the root "". A file with no project above it, root
// included, is dropped.
OwnedFiles reference(const fileset::FileSet& files, const boundary::ProjectDirectorySet& projects) {
  OwnedFiles out;
  for (const auto& [path, size] : files.files()) {
    std::string_view dir = path;
    for (;;) {
      const size_t slash = dir.rfind('/');
      dir = slash == std::string_view::npos ? std::string_view() : dir.substr(0, slash);
      if (projects.contains(dir)) {
        out[std::string(dir)].push_back(path);
        break;
      }
      if (dir.empty()) break;
    }
  }
  return out;
}

struct Case {
  std::string name;
  std::vector<std::string> paths;
  boundary::ProjectDirectorySet projects;
};

// Makes gtest name a failing parameter by its case name instead of dumping its bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// Builds one deep chain d0/d1/d2/d0/... with a file at each level and a sibling "-x" directory.
// Since `-` sorts before `/`, "d0-x/f" comes before "d0/d1/f", so a walk in path order leaves a
// directory and enters it again.
std::vector<std::string> chain(int depth) {
  std::vector<std::string> paths;
  std::string dir;
  for (int i = 0; i < depth; ++i) {
    dir += (i ? "/d" : "d") + std::to_string(i % 3);
    paths.push_back(dir + "/f");
    paths.push_back(dir + "-x/f");
  }
  return paths;
}

class FileOwnershipTest : public ::testing::TestWithParam<Case> {};

TEST_P(FileOwnershipTest, NearestProjectAtOrAboveEachFile) {
  const Case& c = GetParam();
  const auto files = listing_of(c.paths);
  EXPECT_EQ(own_files_by_project(*files, c.projects), reference(*files, c.projects));
}

// Every other project wanted, in set order: owners alternate between wanted
// and unwanted ones as the paths go by.
TEST_P(FileOwnershipTest, KeptToTheWantedProjects) {
  const Case& c = GetParam();
  const auto files = listing_of(c.paths);
  std::vector<std::string> wanted;
  bool take = true;
  // Takes the first, third, fifth and so on of the projects, in the set's iteration order.
  for (const std::string& dir : c.projects) {
    if (take) wanted.push_back(dir);
    take = !take;
  }
  OwnedFiles expected = reference(*files, c.projects);
  // binary_search assumes wanted is in ascending order, as taken from the set's iteration.
  std::erase_if(expected, [&](const auto& entry) {
    return !std::binary_search(wanted.begin(), wanted.end(), entry.first);
  });
  EXPECT_EQ(own_files_by_project(*files, c.projects, wanted), expected);
}

// The last argument turns each case's name into the suffix of its test name.
INSTANTIATE_TEST_SUITE_P(
    Trees, FileOwnershipTest,
    ::testing::Values(
        Case{"siblings_sorting_next_to_slash",
             {"a-b/f", "a.b/f", "a/b-c/f", "a/b.c/f", "a/b/c/f", "a/b/f", "a/b0/f", "a/f", "f", "z/f"},
             {"a", "a/b", "a.b"}},
        Case{"root_project", {"a/b/f", "a/f", "f", "z/y/f"}, {"", "a/b"}},
        Case{"no_root_project", {"a/b/f", "a/f", "f", "z/y/f"}, {"a/b"}},
        Case{"chain_with_projects_at_some_depths", chain(12), {"d0/d1", "d0/d1/d2/d0/d1", "d0-x"}},
        Case{"chain_without_projects", chain(8), {}},
        Case{"owners_alternating",
             {"a/b/c/f", "a/b/f", "a/c/f", "a/f", "b/c/f", "b/d/f", "c/f"},
             {"a", "a/b", "a/c", "b", "b/c", "c"}}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace tessan::ecosystems::node
