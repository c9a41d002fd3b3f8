// The application's own source files: what is taken and what is left to
// nested projects, test directories, build output and pruned directories,
// checked both by expected lists and against a per-file rule applied to
// every component, for inventories whose directories sort next to '/'.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "ecosystems/env/sources.h"
#include "fileset/paths.h"
#include "support/memory_files.h"

namespace tessan::ecosystems::env {
namespace {

using testing::listing_of;

// The filter passed for the file names in every test.
bool is_js(std::string_view name) { return name.ends_with(".js"); }

// Every directory component between `dir` and the file, tested on its own.
// The paths as texts, for comparison.
std::vector<std::string> own_sources(const fileset::FileSet& files, std::string_view dir, const NameFilter& filter,
                                     const std::vector<std::string_view>& skipped = {},
                                     const ManifestDirs* manifests = nullptr) {
  // own_source_files returns views, so they are copied into strings before the function returns.
  const auto views = own_source_files(files, dir, filter, skipped, manifests);
  return {views.begin(), views.end()};
}

// The slow per-file rule: a .js file under dir is kept unless some directory strictly below dir
// and above the file is a test directory, always pruned, in skipped, or holds a manifest. For dir
// "." the file "a/b-c/x.js" is dropped because "a/b-c/package.json" is listed.
std::vector<std::string> reference(const fileset::FileSet& files, std::string_view dir,
                                   const std::vector<std::string_view>& skipped) {
  static const std::set<std::string_view> tests = {"test", "tests", "__tests__"};
  static const std::vector<std::string_view> manifests = {"pyproject.toml", "package.json", "requirements.txt",
                                                          "setup.py", "Pipfile"};
  // Lets "." mean the root, so "." and "" give the same list.
  if (dir == ".") dir = {};
  std::vector<std::string> out;
  for (std::string_view path : files.under(dir)) {
    if (!is_js(fileset::split_dir_name(path).name)) continue;
    bool own = true;
    // Checking starts at the first slash after "dir/", so dir itself and its ancestors are never
    // tested; that is why "a/b/c" keeps its own files despite its package.json.
    for (size_t slash = path.find('/', dir.empty() ? 0 : dir.size() + 1); own && slash != std::string_view::npos;
         slash = path.find('/', slash + 1)) {
      const std::string_view sub = path.substr(0, slash);
      const std::string_view name = fileset::split_dir_name(sub).name;
      // Test names match whole components only, so "lib/testsuite" is kept while "lib/tests" is
      // not.
      own = !tests.contains(name) && !fileset::is_always_pruned_dir_name(name);
      for (std::string_view s : skipped) own = own && name != s;
      for (std::string_view m : manifests) own = own && !files.contains(fileset::path_in(sub, m));
    }
    if (own) out.emplace_back(path);
  }
  return out;
}

// Names such as "a-b", "a.b" and "b0" sort next to "a/" and "b/" because '-' and '.' come just
// before '/' in byte order and '0' just after.
const std::vector<std::string> kTree = {
    "package.json",
    "index.js",
    "a-b/x.js",
    "a.b/x.js",
    "a/b-c/package.json",
    "a/b-c/x.js",
    "a/b.c/x.js",
    "a/b/c/deep.js",
    "a/b/c/package.json",
    "a/b/c/sub/x.js",
    "a/b/d/x.js",
    "a/b/x.js",
    "a/b0/x.js",
    "a/test/x.js",
    "a/x.js",
    "dist/bundle.js",
    "lib/tests/t.js",
    "lib/testsuite/x.js",
    "node_modules/dep/index.js",
    "svc/pyproject.toml",
    "svc/web/app.js",
    "z.js",
};

struct Case {
  std::string dir;
  std::vector<std::string> expected;
};

void PrintTo(const Case& c, std::ostream* os) { *os << (c.dir.empty() ? "<root>" : c.dir); }

class OwnSourcesTest : public ::testing::TestWithParam<Case> {};

// The same expected list must come from the fast path without the manifest index and with it, and
// it must match the slow rule.
TEST_P(OwnSourcesTest, TakesOnlyTheProjectsOwnFiles) {
  const Case& c = GetParam();
  const auto files = listing_of(kTree);
  const std::vector<std::string_view> skipped = {"dist"};
  EXPECT_EQ(own_sources(*files, c.dir, is_js, skipped), c.expected);
  EXPECT_EQ(own_sources(*files, c.dir, is_js, skipped), reference(*files, c.dir, skipped));
  // Built once from the whole set and shared by the later call.
  const ManifestDirs manifests(*files);
  EXPECT_EQ(own_sources(*files, c.dir, is_js, skipped, &manifests), c.expected);
}

// The ".", "" and "a/b" lists show that dist is dropped through the skipped list and a/b/c, a/b-c
// and svc through their manifests.
INSTANTIATE_TEST_SUITE_P(
    Dirs, OwnSourcesTest,
    ::testing::Values(Case{".", {"a-b/x.js", "a.b/x.js", "a/b.c/x.js", "a/b/d/x.js", "a/b/x.js", "a/b0/x.js",
                                 "a/x.js", "index.js", "lib/testsuite/x.js", "z.js"}},
                      Case{"", {"a-b/x.js", "a.b/x.js", "a/b.c/x.js", "a/b/d/x.js", "a/b/x.js", "a/b0/x.js",
                                "a/x.js", "index.js", "lib/testsuite/x.js", "z.js"}},
                      Case{"a/b", {"a/b/d/x.js", "a/b/x.js"}},
                      Case{"a/b/c", {"a/b/c/deep.js", "a/b/c/sub/x.js"}},
                      Case{"a/b-c", {"a/b-c/x.js"}},
                      Case{"svc", {"svc/web/app.js"}}));

// A deep chain whose levels are left and entered again at every depth, with
// and without the index of manifest directories.
TEST(OwnSourcesTest, AgreesWithThePerFileRuleOnADeepInterleavedTree) {
  std::vector<std::string> paths;
  std::string dir;
  for (int depth = 0; depth < 12; ++depth) {
    // Depth 0 gives "d0", depth 1 "d0/d1", depth 2 "d0/d1/d2" and depth 3 "d0/d1/d2/test0", since
    // every fourth level is named test.
    dir += (depth ? "/" : "") + std::string(depth % 4 == 3 ? "test" : "d") + std::to_string(depth % 3);
    paths.push_back(dir + "/f.js");
    // The "-x" and ".y" siblings sort just before the "/" entries of each level, so the walk
    // leaves and re-enters the chain at every depth.
    paths.push_back(dir + "-x/f.js");
    paths.push_back(dir + ".y/f.js");
    // Depth 7 is a test directory ("test1"), so its manifest lies below a component that is
    // already excluded.
    if (depth == 7) paths.push_back(dir + "/package.json");
  }
  const auto files = listing_of(paths);
  const ManifestDirs manifests(*files);
  // Starting at the root and two levels down moves where the check begins within the chain.
  for (std::string_view d : {"", "d0", "d0/d1"}) {
    EXPECT_EQ(own_sources(*files, d, is_js), reference(*files, d, {})) << d;
    EXPECT_EQ(own_sources(*files, d, is_js, {}, &manifests), reference(*files, d, {})) << d;
  }
}

}  // namespace
}  // namespace tessan::ecosystems::env
