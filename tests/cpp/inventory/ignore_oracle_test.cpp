// Supplied ignore files decide as git does: each tree below is checked
// against the expected visible files, against `git check-ignore --no-index`
// on the same tree written to disk, and against the disk walk of that tree.
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fileset/virtual_files.h"
#include "fileset/walk.h"
#include "support/git_check_ignore.h"

namespace tessan::fileset {
namespace {

// One tree case gives its ignore files as path to text, the other files of the tree, and which of
// those other files stay visible. Ignore files themselves are left out of every comparison.
struct TreeCase {
  std::string name;
  std::map<std::string, std::string> ignore_files;  // path → text
  std::vector<std::string> files;                   // other files of the tree
  std::set<std::string> visible;                    // of `files`
};

// The table is built once as a function-local static. `ValuesIn` copies each case into the
// parameterised suite.
const std::vector<TreeCase>& cases() {
  static const std::vector<TreeCase> table = {
      // A rule further down cannot re-include a file below an ignored
      // directory, whether it sits in a nested ignore file or in the same one.
      {"nested_reinclusion_below_ignored_directory",
       {{".gitignore", "build/\n"}, {"build/app/.gitignore", "!package.json\n"}},
       {"build/app/package.json", "app/package.json"},
       {"app/package.json"}},
      {"same_file_reinclusion_below_ignored_directory",
       {{".gitignore", "d/\n!d/b.log\n"}},
       {"d/b.log", "e/b.log"},
       {"e/b.log"}},
      {"reincluded_directory_then_file",
       {{".gitignore", "*\n!*/\n!*.py\n!.gitignore\n"}},
       {"a.py", "b.txt", "src/c.py", "src/d.txt", "src/deep/e.py"},
       {"a.py", "src/c.py", "src/deep/e.py"}},
      {"deeper_file_decides_for_files",
       {{".gitignore", "*.log\n"}, {"web/.gitignore", "!keep.log\n"}},
       {"a.log", "web/keep.log", "web/other.log"},
       {"web/keep.log"}},
      {"deeper_file_reincludes_a_directory",
       {{".gitignore", "gen\n"}, {"sub/.gitignore", "!gen\n"}},
       {"gen/x", "sub/gen/x", "sub/gen/y/z"},
       {"sub/gen/x", "sub/gen/y/z"}},
      {"star_slash_keeps_the_directory_itself",
       {{".gitignore", "tmp/*\n!tmp/keep/\n"}},
       {"tmp/g", "tmp/keep/f", "tmp/other/f", "tmp/keep/sub/h"},
       {"tmp/keep/f", "tmp/keep/sub/h"}},
      {"anchored_rules_of_a_nested_file",
       {{"a/.gitignore", "/b/c\nx/**/tmp/\n"}},
       {"a/b/c/f", "a/q/b/c/f", "b/c/f", "a/x/tmp/f", "a/x/y/z/tmp/f", "a/y/tmp/f"},
       {"a/q/b/c/f", "b/c/f", "a/y/tmp/f"}},
      {"ignore_file_inside_an_ignored_directory_is_inert",
       {{".gitignore", "vendor/\n"}, {"vendor/.gitignore", "!*\n"}, {"lib/.gitignore", "*.gen\n!keep.gen\n"}},
       {"vendor/a.js", "lib/x.gen", "lib/keep.gen", "lib/sub/y.gen"},
       {"lib/keep.gen"}},
  };
  return table;
}

// Lets googletest print a failing parameter by its name instead of dumping its maps and sets.
void PrintTo(const TreeCase& c, std::ostream* os) { *os << c.name; }

// Each ignore file is listed with its text length as size and has its text supplied. Each other
// file is listed with size 1 and no content. Other arguments: no patterns, no file-count limit,
// 2097152 bytes (2 MiB) per file, no depth limit.
std::set<std::string> inventory_visible(const TreeCase& c) {
  std::vector<InventoryEntry> entries;
  ContentMap contents;
  for (const auto& [path, text] : c.ignore_files) {
    entries.push_back({path, text.size(), false});
    contents[path] = text;
  }
  for (const auto& path : c.files) entries.push_back({path, 1, false});
  auto built = virtual_files(entries, contents, {}, std::nullopt, 2097152, std::nullopt);
  std::set<std::string> out;
  // If the inventory were refused, the variant would hold a string. `std::get` would then throw
  // `bad_variant_access`, and the test would fail there.
  const auto set = std::get<std::unique_ptr<FileSet>>(std::move(built));
  for (const auto& [path, size] : set->files()) {
    // Drops the ignore files, so the result is comparable with `visible`, which only covers
    // `files`.
    if (!c.ignore_files.count(std::string(path))) out.emplace(path);
  }
  return out;
}

class IgnoreTree : public ::testing::TestWithParam<TreeCase> {};

TEST_P(IgnoreTree, InventoryShowsTheExpectedFiles) {
  EXPECT_EQ(inventory_visible(GetParam()), GetParam().visible);
}

TEST_P(IgnoreTree, AgreesWithGitCheckIgnoreAndTheDiskWalk) {
  // Without a git executable the comparison cannot run, so it is skipped rather than failed.
  if (!testing::git_available()) GTEST_SKIP() << "git not installed";
  const TreeCase& c = GetParam();
  testing::TempTree tree(c.ignore_files);
  for (const auto& path : c.files) tree.write(path, "x");
  ASSERT_TRUE(testing::git_init(tree));
  const auto git = testing::git_ignored(tree, c.files);
  ASSERT_TRUE(git.has_value());
  std::set<std::string> git_visible;
  // A path counts as visible when git reports nothing for it or reports it as not ignored.
  for (const auto& path : c.files) {
    if (!git->count(path) || !git->at(path)) git_visible.insert(path);
  }
  EXPECT_EQ(inventory_visible(c), git_visible);

  std::set<std::string> walked;
  // Walks the tree just written to disk. The same ignore-file exclusion as `inventory_visible` is
  // then applied, so all three views cover the same paths.
  const auto disk = walk_fs(tree.path(), std::nullopt, false, {}, std::nullopt);
  for (const auto& [path, size] : disk->files()) {
    if (!c.ignore_files.count(std::string(path))) walked.emplace(path);
  }
  EXPECT_EQ(walked, git_visible);
}

// Each case's name becomes the test-name suffix. Names must therefore stay unique and made of
// identifier characters.
INSTANTIATE_TEST_SUITE_P(Table, IgnoreTree, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace tessan::fileset
