/*
 * Checks walk_fs on trees built in temporary directories: which files it lists, in what order, and
 * which issues and flags (truncated, incomplete) the resulting FileSet carries. The oracle cases
 * create a git repository and expect the listing to be exactly the files git does not ignore.
 * Other tests cover extra ignore file names, pruned directory names, the file budget and depth
 * limit, failing roots, links with and without following, names that are not UTF-8, read-ahead,
 * and whether a walk split over threads matches a single-threaded one. The helpers listed and walk
 * reduce a FileSet to its paths and fill in default walk arguments.
 */
#include "fileset/walk.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include "support/git_check_ignore.h"

namespace tessan::fileset {
namespace {

using testing::TempTree;

// Keeps the paths in the order files() yields them and drops the sizes. The expected lists in this
// file are in byte order of the full path, so "a-b/y" comes before "a/x" because '-' sorts before
// '/'.
std::vector<std::string> listed(const FileSet& set) {
  std::vector<std::string> out;
  for (const auto& [path, size] : set.files()) out.emplace_back(path);
  return out;
}

// Defaults mean no file budget, links not followed, no extra ignore file names and no depth limit,
// with the tree's own directory as the scan root.
std::unique_ptr<FileSet> walk(const TempTree& tree, std::optional<uint64_t> max_files = std::nullopt,
                              bool follow = false, const std::vector<std::string>& extra = {},
                              std::optional<uint64_t> max_depth = std::nullopt) {
  return walk_fs(tree.path(), max_files, follow, extra, max_depth);
}

using Paths = std::vector<std::string>;

// ---- ignore files against git ------------------------------------------

struct OracleCase {
  // The name generator at INSTANTIATE_TEST_SUITE_P uses this as the test name suffix, so it must
  // be unique and contain only letters, digits and underscores.
  std::string name;
  std::map<std::string, std::string> files;  // path -> content; ignore files included
};

// Makes gtest print only the case name for a failing parameter, not the whole file map.
void PrintTo(const OracleCase& c, std::ostream* os) { *os << c.name; }

class WalkOracleTest : public ::testing::TestWithParam<OracleCase> {};

// Every file of the tree is listed by the walk exactly when git does not
// ignore it (ignore files are themselves files of the tree).
TEST_P(WalkOracleTest, ListsWhatGitDoesNotIgnore) {
  // The expectation comes from git, so without git there is nothing to compare against.
  if (!testing::git_available()) GTEST_SKIP() << "git not installed";
  const OracleCase& c = GetParam();
  TempTree tree;
  ASSERT_TRUE(testing::git_init(tree));
  Paths all;
  for (const auto& [path, content] : c.files) {
    tree.write(path, content);
    // Files under .git/ are repository internals such as info/exclude. They are written so git
    // reads them, but git is not asked about them and the walk is not expected to list them.
    if (!path.starts_with(".git/")) all.push_back(path);
  }
  // Yields a map from each path to whether git ignores it. An empty optional means git gave no
  // usable answer.
  const auto git = testing::git_ignored(tree, all);
  ASSERT_TRUE(git.has_value());
  // Built by iterating `all`, which follows the std::map key order of c.files, the same byte order
  // the walk's listing uses.
  Paths expected;
  for (const auto& path : all) {
    if (!git->at(path)) expected.push_back(path);
  }
  const auto set = walk(tree);
  EXPECT_EQ(listed(*set), expected);
  // Every ignore file in these cases parses cleanly, so none of them may raise an issue.
  EXPECT_TRUE(set->issues().empty());
}

const std::vector<OracleCase>& oracle_cases() {
  // Built once and returned by reference so that ValuesIn and the name generator read the same
  // objects. The exclude case relies on git's precedence: the root .gitignore's "!keep.secret"
  // overrides the exclude file's "*.secret", and without a slash it applies at every depth.
  static const std::vector<OracleCase> table = {
      {"nested_files_nearest_decides",
       {{".gitignore", "*.log\nbuild/\n/top.txt\n"},
        {"web/.gitignore", "!keep.log\n/local\n"},
        {"web/deep/.gitignore", "*.tmp\n!important.tmp\n"},
        {"a.log", ""}, {"keep.log", ""}, {"web/keep.log", ""}, {"web/other.log", ""}, {"web/local/x", ""},
        {"web/sub/local/y", ""}, {"web/deep/x.tmp", ""}, {"web/deep/important.tmp", ""},
        {"web/deep/more/z.tmp", ""}, {"top.txt", ""}, {"web/top.txt", ""}, {"build/out.js", ""},
        {"src/build/x", ""}, {"src/main.py", ""}}},
      {"exclude_loses_to_gitignore",
       {{".git/info/exclude", "*.secret\n*.key\n!public.key\n"},
        {".gitignore", "!keep.secret\n"},
        {"a.secret", ""}, {"keep.secret", ""}, {"b.key", ""}, {"public.key", ""}, {"sub/c.secret", ""},
        {"sub/keep.secret", ""}}},
      {"nested_reinclusion_of_a_directory",
       {{".gitignore", "logs/\n"},
        {"sub/.gitignore", "!logs/\n"},
        {"logs/a", ""}, {"sub/logs/b", ""}, {"sub/deeper/logs/c", ""}}},
      {"whitelist_only_python",
       {{".gitignore", "*\n!*/\n!*.py\n!.gitignore\n"},
        {"a.py", ""}, {"b.txt", ""}, {"pkg/c.py", ""}, {"pkg/d.cfg", ""}, {"pkg/sub/e.py", ""}}},
      {"anchored_and_double_star_in_subdirectory",
       {{"app/.gitignore", "/dist\n**/tmp/**\nassets/*.map\n"},
        {"app/dist/x.js", ""}, {"app/src/dist/y.js", ""}, {"app/a/tmp/b/c", ""}, {"app/assets/m.map", ""},
        {"app/assets/deep/m.map", ""}, {"dist/z.js", ""}}},
      {"escapes_classes_and_comments",
       {{".gitignore", "# a comment\n\\#notes\n\\!bang\nfile[0-9].txt\n*.bak  \n"},
        {"#notes", ""}, {"!bang", ""}, {"file1.txt", ""}, {"filex.txt", ""}, {"x.bak", ""}, {"# a comment", ""}}},
  };
  return table;
}

// The lambda names each instantiation after its case, e.g.
// Table/WalkOracleTest.ListsWhatGitDoesNotIgnore/whitelist_only_python.
INSTANTIATE_TEST_SUITE_P(Table, WalkOracleTest, ::testing::ValuesIn(oracle_cases()),
                         [](const auto& info) { return info.param.name; });

// git has no notion of extra ignore files; ours decide before .gitignore.
TEST(WalkIgnore, ExtraIgnoreFilesWinOverGitignore) {
  TempTree tree;
  tree.write(".gitignore", "!keep.log\n");
  tree.write(".dockerignore", "*.log\n");
  tree.write(".other", "!keep.log\n");
  tree.write("keep.log");
  tree.write("sub/.gitignore", "*.txt\n");
  tree.write("sub/.dockerignore", "!a.txt\n");
  tree.write("sub/a.txt");
  tree.write("sub/b.txt");
  tree.write("sub/keep.log");
  // Tracing the first walk: at the root, .dockerignore's "*.log" beats .gitignore's "!keep.log",
  // so keep.log is hidden. In sub, .gitignore hides *.txt but sub/.dockerignore re-includes a.txt,
  // so only sub/a.txt survives there. sub/keep.log still falls to the root .dockerignore. .other
  // is not named as an extra file, so it is just a listed file.
  auto set = walk(tree, std::nullopt, false, {".dockerignore"});
  EXPECT_EQ(listed(*set), (Paths{".dockerignore", ".gitignore", ".other", "sub/.dockerignore", "sub/.gitignore",
                                 "sub/a.txt"}));
  // Within one directory, a later extra file overrides an earlier one.
  set = walk(tree, std::nullopt, false, {".dockerignore", ".other"});
  // The root .other's "!keep.log" has no slash, so it also brings back sub/keep.log one level
  // down.
  EXPECT_EQ(listed(*set), (Paths{".dockerignore", ".gitignore", ".other", "keep.log", "sub/.dockerignore",
                                 "sub/.gitignore", "sub/a.txt", "sub/keep.log"}));
}

TEST(WalkIgnore, ExcludeOfANestedRepositoryAppliesBelowIt) {
  TempTree tree;
  tree.write("inner/.git/info/exclude", "*.o\n");
  tree.write("inner/a.o");
  tree.write("b.o");
  // inner/.git/info/exclude hides inner/a.o but not the b.o beside inner. inner/.git itself is
  // pruned, so nothing under it is listed.
  EXPECT_EQ(listed(*walk(tree)), (Paths{"b.o"}));
}

TEST(WalkIgnore, FaultyIgnoreFilesApplyWhatTheyCan) {
  TempTree tree;
  // The explicit length keeps the embedded NUL, which would otherwise end the string at "nul". The
  // unclosed bracket line and the NUL line cannot be parsed, but "*.log" between them still hides
  // a.log, and the rejected lines cause neither an issue nor an incomplete set.
  tree.write(".gitignore", std::string("[unclosed\n*.log\nnul\0byte\n", 26));
  tree.write("a.log");
  tree.write("x.txt");
  auto set = walk(tree);
  EXPECT_EQ(listed(*set), (Paths{".gitignore", "x.txt"}));
  EXPECT_TRUE(set->issues().empty());
  EXPECT_FALSE(set->incomplete());

  // Too large to read: not applied, and the set says so.
  tree.write(".gitignore", "*.log\n" + std::string(3 * 1024 * 1024, '#'));
  // Several megabytes of '#' put the file past what the walk reads for ignore rules, so "*.log" is
  // not applied and a.log is listed again.
  set = walk(tree);
  EXPECT_EQ(listed(*set), (Paths{".gitignore", "a.log", "x.txt"}));
  // The size is still recorded from metadata: 6 bytes of "*.log\n" plus 3 * 1024 * 1024 padding
  // bytes, even though the content was not used.
  EXPECT_EQ(set->files().find(".gitignore")->second, 6u + 3 * 1024 * 1024);
  EXPECT_TRUE(set->incomplete());
}

TEST(WalkIgnore, GitLfsPointerGitignore) {
  TempTree tree;
  // A Git LFS pointer stands where the .gitignore content should be, so its lines are not taken as
  // rules.
  tree.write("sub/.gitignore",
             "version https://git-lfs.github.com/spec/v1\noid sha256:4d7a\nsize 12\n");
  tree.write("sub/a.log");
  auto set = walk(tree);
  EXPECT_EQ(listed(*set), (Paths{"sub/.gitignore", "sub/a.log"}));
  // The pointer is reported once under the pointer file's own path, and the set is marked
  // incomplete.
  ASSERT_EQ(set->issues().size(), 1u);
  EXPECT_EQ(set->issues()[0].path, "sub/.gitignore");
  EXPECT_EQ(set->issues()[0].message, "Git LFS pointer does not contain the file content");
  EXPECT_TRUE(set->incomplete());
}

TEST(WalkIgnore, ExtraNamesThatAreNotPlainNamesReadNothing) {
  TempTree tree;
  tree.write("outside.ignore", "*\n");
  tree.write("repo/a.txt");
  // The names are a parent reference, the two dot entries and an empty string. None of them is
  // read as an ignore file, otherwise "../outside.ignore" with its "*" would hide a.txt.
  const auto set = walk_fs(tree.path("repo"), std::nullopt, false, {"../outside.ignore", "..", ".", ""}, std::nullopt);
  EXPECT_EQ(listed(*set), (Paths{"a.txt"}));
}

// ---- pruning, order, limits ----------------------------------------------

TEST(WalkPruning, DirectoryNameRules) {
  TempTree tree;
  for (const char* path :
       {"build/PKG-INFO", "dist/bin/activate", "env/pyvenv.cfg", "venv/src.py", ".venv/a", "node_modules/x/i.js",
        "pkg.egg-info/PKG-INFO", "__pycache__/m.pyc", ".git/config", ".hg/x", ".tox/x", "site-packages/x",
        "keep/build/main.py", "keep/dist/app.js", ".github/workflows/ci.yml", "env2/pyvenv.cfg", "Build/PKG-INFO"}) {
    tree.write(path);
  }
  // venv, .venv, node_modules, *.egg-info, __pycache__, .git, .hg, .tox and site-packages go
  // whatever they contain. build, dist and env go here along with the entry inside them (PKG-INFO,
  // bin/activate, pyvenv.cfg), while keep/build and keep/dist without such an entry are walked.
  // env2, .github and the capitalised Build do not match, so name matching is exact and
  // case-sensitive.
  EXPECT_EQ(listed(*walk(tree)), (Paths{".github/workflows/ci.yml", "Build/PKG-INFO", "env2/pyvenv.cfg",
                                        "keep/build/main.py", "keep/dist/app.js"}));
  // The rules never apply to the root itself.
  tree.write("build/PKG-INFO");
  // The same build directory, with its PKG-INFO marker, is walked in full when it is the scan
  // root.
  EXPECT_EQ(listed(*walk_fs(tree.path("build"), std::nullopt, false, {}, std::nullopt)), (Paths{"PKG-INFO"}));
}

TEST(WalkPruning, MarkerMayBeAnyKindOfEntry) {
  TempTree tree;
  // PKG-INFO is a directory here, yet it still marks dist for pruning, so dist/app.js is not
  // listed.
  tree.mkdir("dist/PKG-INFO");
  tree.write("dist/app.js");
  EXPECT_TRUE(listed(*walk(tree)).empty());
}

TEST(WalkLimits, BudgetFollowsWalkOrderNotPathOrder) {
  TempTree tree;
  tree.write("a/x");
  tree.write("a-b/y");
  // The walk enters "a" before "a-b", so a budget of one keeps a/x even though "a-b/y" sorts first
  // in the listing.
  auto set = walk(tree, 1);
  EXPECT_EQ(listed(*set), (Paths{"a/x"}));
  EXPECT_TRUE(set->truncated());
  // Two files fit a budget of two exactly, so nothing is cut and truncated stays false. truncated
  // is only set when a further file was found.
  set = walk(tree, 2);
  EXPECT_EQ(listed(*set), (Paths{"a-b/y", "a/x"}));
  EXPECT_FALSE(set->truncated());
  // A budget of zero lists nothing, and it counts as truncated because the tree has files.
  set = walk(tree, 0);
  EXPECT_TRUE(set->files().empty());
  EXPECT_TRUE(set->truncated());
}

TEST(WalkLimits, IgnoredFilesDoNotSpendTheBudget) {
  TempTree tree;
  tree.write(".gitignore", "a.log\n");
  tree.write("a.log");
  tree.write("b.txt");
  // a.log is ignored and does not count against the budget. The two listed files are .gitignore
  // and b.txt, which fill the budget of two without truncation.
  const auto set = walk(tree, 2);
  EXPECT_EQ(listed(*set), (Paths{".gitignore", "b.txt"}));
  EXPECT_FALSE(set->truncated());
}

TEST(WalkLimits, MaxDepth) {
  TempTree tree;
  tree.write("top.py");
  tree.write("src/app.py");
  tree.write("src/pkg/mod.py");
  tree.write("src/pkg/.gitignore", "*\n");  // never read at depth 1
  // Depth 0 lists only files directly in the root. Depth 1 adds files one directory down, such as
  // src/app.py.
  EXPECT_EQ(listed(*walk(tree, std::nullopt, false, {}, 0)), (Paths{"top.py"}));
  EXPECT_EQ(listed(*walk(tree, std::nullopt, false, {}, 1)), (Paths{"src/app.py", "top.py"}));
  // At depth 2, src/pkg is entered and its .gitignore "*" hides both mod.py and itself, so the
  // result equals depth 1.
  EXPECT_EQ(listed(*walk(tree, std::nullopt, false, {}, 2)), (Paths{"src/app.py", "top.py"}));
}

TEST(WalkLimits, SizesComeFromMetadata) {
  TempTree tree;
  tree.write("a", "12345");
  // The size is 5 for the five bytes "12345".
  EXPECT_EQ(walk(tree)->files().find("a")->second, 5u);
}

// ---- root, links, failures -----------------------------------------------

TEST(WalkRoot, MissingOrFileRoot) {
  TempTree tree;
  tree.write("file.txt");
  // A path through a regular file and the empty string both report a missing root, not a
  // non-directory.
  const std::pair<std::string, std::string> cases[] = {
      {tree.path("file.txt"), "scan root is not a directory"},
      {tree.path("missing"), "scan root does not exist"},
      {tree.path("file.txt/below"), "scan root does not exist"},
      {"", "scan root does not exist"},
  };
  for (const auto& [root, message] : cases) {
    const auto set = walk_fs(root, std::nullopt, false, {}, std::nullopt);
    EXPECT_TRUE(set->files().empty());
    ASSERT_EQ(set->issues().size(), 1u);
    // The issue path and root() both echo the root exactly as given, including the empty string.
    EXPECT_EQ(set->issues()[0].path, root);
    EXPECT_EQ(set->issues()[0].message, message);
    EXPECT_EQ(set->root(), root);
  }
}

// A root that exists but cannot be opened (here: no descriptor left, which
// fails for root too, unlike permission bits) is a root failure, not an
// omitted entry.
TEST(WalkRoot, UnreadableRoot) {
  TempTree tree;
  tree.write("a/package.json");
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
  // dup returns the lowest free descriptor number, which is closed again at once. Setting the soft
  // RLIMIT_NOFILE to that number leaves no number below the limit, so the walk's first attempt to
  // open the root fails with EMFILE.
  const int lowest_free = ::dup(0);
  ASSERT_GE(lowest_free, 0);
  ::close(lowest_free);
  rlimit tight = saved;
  // Only the soft limit is lowered, so the restore with the saved values right after the walk is
  // allowed.
  tight.rlim_cur = static_cast<rlim_t>(lowest_free);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);
  const auto set = walk_fs(tree.path("a"), std::nullopt, false, {}, std::nullopt);
  ::setrlimit(RLIMIT_NOFILE, &saved);
  EXPECT_TRUE(set->files().empty());
  ASSERT_EQ(set->issues().size(), 1u);
  // The suffix is the system's text for EMFILE, so the message carries the underlying error after
  // the root-failure wording.
  EXPECT_EQ(set->issues()[0].message, "scan root cannot be read: Too many open files");
}

TEST(WalkRoot, RootGivenThroughALinkIsWalked) {
  TempTree tree;
  tree.write("real/a.py");
  tree.symlink("real", "link");
  // The link is resolved as the root, and listed paths are relative to it, so a.py appears without
  // any "link/" or "real/" prefix.
  EXPECT_EQ(listed(*walk_fs(tree.path("link"), std::nullopt, false, {}, std::nullopt)), (Paths{"a.py"}));
}

TEST(WalkLinks, FollowedOnlyOnRequestAndOnlyInsideTheRoot) {
  TempTree tree;
  tree.write("outside/secret.txt");
  tree.write("repo/real/a.py");
  tree.symlink("real/a.py", "repo/file_link.py");
  tree.symlink("real", "repo/dir_link");
  tree.symlink("../outside/secret.txt", "repo/escape.txt");
  tree.symlink("../outside", "repo/escape_dir");
  const std::string root = tree.path("repo");
  // Without following, links are left out entirely: neither the file link nor the directory link's
  // content appears, and neither do the two links leaving the repo.
  EXPECT_EQ(listed(*walk_fs(root, std::nullopt, false, {}, std::nullopt)), (Paths{"real/a.py"}));
  const auto set = walk_fs(root, std::nullopt, true, {}, std::nullopt);
  // With following, a link inside the root is listed under the link's own path, e.g. dir_link/a.py
  // alongside real/a.py. Links leading to ../outside are dropped without any issue.
  EXPECT_EQ(listed(*set), (Paths{"dir_link/a.py", "file_link.py", "real/a.py"}));
  EXPECT_TRUE(set->issues().empty());
}

// With links followed, an ignore file that is a link applies only when its
// target lies inside the root; one that leaves it is absent, so a file of
// the host cannot hide parts of the tree (nor does its absence make the
// listing incomplete).
TEST(WalkLinks, IgnoreFilesThatLeaveTheRootAreAbsent) {
  // Each case replaces one or more entries inside repo with links and records whether the rule
  // "secret.py" reached through them should take effect.
  struct Case {
    const char* label;
    std::vector<std::pair<std::string, std::string>> links;  // target, link inside "repo"
    bool hidden;                                              // whether "sub/secret.py" is ignored
  };
  // A leading "@" marks an absolute target under the temporary tree. "out and back in" leaves repo
  // textually but resolves inside it, so it applies, while the link chain through outside/hop ends
  // outside and is absent.
  const Case cases[] = {
      {"gitignore", {{"../outside/rules", ".gitignore"}}, false},
      {"absolute gitignore", {{"@/outside/rules", ".gitignore"}}, false},
      {"nested gitignore", {{"../../outside/rules", "sub/.gitignore"}}, false},
      {"gitignore through a link chain", {{"../outside/hop", ".gitignore"}}, false},
      {"exclude", {{"../../../outside/rules", ".git/info/exclude"}}, false},
      {"info directory", {{"../../outside", ".git/info"}}, false},
      {"extra ignore file", {{"../outside/rules", ".tessanignore"}}, false},
      {"gitignore inside", {{"rules/ignore", ".gitignore"}}, true},
      {"out and back in", {{"../repo/rules/ignore", ".gitignore"}}, true},
      {"exclude inside", {{"../../rules/ignore", ".git/info/exclude"}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempTree tree;
    tree.write("outside/rules", "secret.py\n");
    tree.symlink("rules", "outside/hop");
    tree.write("outside/exclude", "secret.py\n");
    tree.write("repo/rules/ignore", "secret.py\n");
    tree.write("repo/sub/secret.py");
    tree.write("repo/sub/kept.py");
    tree.write("repo/.git/HEAD");
    for (const auto& [target, link] : c.links) {
      // substr(2) drops the "@/" prefix before building the absolute path.
      const std::string resolved = target.starts_with('@') ? tree.path(target.substr(2)) : target;
      // Creates missing parent directories such as .git/info, then removes whatever already sits
      // at the link's path so the symlink can take its place.
      std::filesystem::create_directories(std::filesystem::path(tree.path("repo/" + link)).parent_path());
      std::filesystem::remove_all(tree.path("repo/" + link));
      tree.symlink(resolved, "repo/" + link);
    }
    const auto set = walk_fs(tree.path("repo"), std::nullopt, true, {".tessanignore"}, std::nullopt);
    EXPECT_EQ(set->contains("sub/secret.py"), !c.hidden);
    EXPECT_TRUE(set->contains("sub/kept.py"));
    // An ignore file left out because it leads outside the root is treated as absent, not as a
    // failed read, so the set stays complete.
    EXPECT_FALSE(set->incomplete());
  }
}

TEST(WalkLinks, LoopAndDanglingLinkBecomeWalkErrors) {
  TempTree tree;
  tree.write("a/x.py");
  // a/up points back at the root and would loop. dangling has no target. Both are followed because
  // follow is true here.
  tree.symlink("..", "a/up");
  tree.symlink("nowhere", "dangling");
  const auto set = walk(tree, std::nullopt, true);
  EXPECT_EQ(listed(*set), (Paths{"a/x.py"}));
  ASSERT_EQ(set->issues().size(), 2u);
  for (const auto& issue : set->issues()) {
    // Walk errors use the scan root as their path and name the offending link in the message,
    // unlike root failures, which use the "scan root" wording.
    EXPECT_EQ(issue.path, tree.path());
    EXPECT_EQ(issue.message.find("scan root"), std::string::npos);
  }
  // Issues keep walk order: "a" is visited before "dangling", so the loop comes first.
  EXPECT_NE(set->issues()[0].message.find("a/up"), std::string::npos) << set->issues()[0].message;
  EXPECT_NE(set->issues()[1].message.find("dangling"), std::string::npos) << set->issues()[1].message;
}

TEST(WalkFailures, NamesThatAreNotUtf8) {
  TempTree tree;
  tree.write("ok.py");
  // These names hold bytes that are invalid in UTF-8. The walk reports them as issues and does not
  // list them.
  tree.write("bad\xff.py");
  tree.write("dir\xfe/inner.py");
  // The directory name fails UTF-8, so the egg-info pruning rule never matches and the walk enters
  // it.
  tree.write("x\xff.egg-info/kept.py");  // not pruned: the name is not UTF-8
  const auto set = walk(tree);
  EXPECT_EQ(listed(*set), (Paths{"ok.py"}));
  std::set<std::string> paths;
  for (const auto& issue : set->issues()) {
    EXPECT_EQ(issue.message, "path is not valid UTF-8");
    paths.insert(issue.path);
  }
  // In issue paths, each invalid byte is replaced by U+FFFD (bytes EF BF BD). A bad directory
  // yields one issue per file below it, e.g. "dir\xEF\xBF\xBD/inner.py".
  EXPECT_EQ(paths, (std::set<std::string>{"bad\xEF\xBF\xBD.py", "dir\xEF\xBF\xBD/inner.py",
                                          "x\xEF\xBF\xBD.egg-info/kept.py"}));
}

TEST(WalkFailures, WalkErrorsNeverMentionTheScanRoot) {
  TempTree tree;
  tree.write("a/x");
  // The dangling link is named "scan root", so a message that quoted the name verbatim would
  // contain the phrase this test forbids.
  tree.symlink("nowhere", "scan root");
  const auto set = walk(tree, std::nullopt, true);
  ASSERT_EQ(set->issues().size(), 1u);
  EXPECT_EQ(set->issues()[0].message.find("scan root"), std::string::npos) << set->issues()[0].message;
}

// An unreadable directory is reported and skipped. Root can read anything,
// so the walk runs in a child process that gives up its privileges.
TEST(WalkFailures, UnreadableDirectory) {
  TempTree tree;
  tree.write("a/ok.py");
  tree.write("locked/hidden.py");
  tree.write("z.py");
  // The root must stay traversable after the child drops privileges, or the whole walk would fail.
  ASSERT_EQ(::chmod(tree.path().c_str(), 0755), 0);
  // Mode 0 makes "locked" unreadable to anyone but a privileged user.
  ASSERT_EQ(::chmod(tree.path("locked").c_str(), 0), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Only a process running as root must give up privileges. The group is changed first, because
    // after setuid the process can no longer change its group. Exit code 3 marks a failed drop.
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(3);
    const auto set = walk(tree);
    const bool listed_ok = listed(*set) == Paths{"a/ok.py", "z.py"};
    const bool issue_ok = set->issues().size() == 1 && set->issues()[0].path == tree.path() &&
                          set->issues()[0].message.find("locked") != std::string::npos &&
                          set->issues()[0].message.find("scan root") == std::string::npos;
    ::_exit(listed_ok && issue_ok ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ::chmod(tree.path("locked").c_str(), 0755);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(WalkFailures, SpecialFilesAreNotListed) {
  TempTree tree;
  // A FIFO named like a manifest is not a regular file, so it is not listed, while a.py beside it
  // is.
  ASSERT_EQ(::mkfifo(tree.path("pyproject.toml").c_str(), 0644), 0);
  tree.write("a.py");
  EXPECT_EQ(listed(*walk(tree)), (Paths{"a.py"}));
}

// ---- threads ---------------------------------------------------------------

// Everything a walk produces, in its order.
std::string dump(const FileSet& set) {
  // Files with sizes come first, then issues in order, then the two flags, so one string
  // comparison covers everything a walk yields.
  std::string out;
  for (const auto& [path, size] : set.files()) out += std::string(path) + " " + std::to_string(size) + "\n";
  for (const auto& issue : set.issues()) out += "issue " + issue.path + ": " + issue.message + "\n";
  out += set.truncated() ? "truncated\n" : "";
  out += set.incomplete() ? "incomplete\n" : "";
  return out;
}

// Files read while the walk holds their directory read as a later read
// would: the same bytes, the same refusals (too large, not UTF-8, a link
// leaving the root), and nothing the walk does not list.
TEST(WalkReadAhead, ReadsAsALaterReadWould) {
  TempTree tree;
  tree.write("repo/package.json", "{\"name\": \"root\"}");
  tree.write("repo/apps/web/package.json", "{}");
  // One byte over kMaxDiskReadBytes, so reading this manifest is refused.
  tree.write("repo/big/package.json", std::string(kMaxDiskReadBytes + 1, ' '));
  tree.write("repo/latin/package.json", "\xff");
  tree.write("repo/ignored/package.json", "{}");
  tree.write("repo/.gitignore", "ignored/\n");
  tree.write("repo/py/pyproject.toml", "[project]\n");
  tree.write("outside/package.json", "{}");
  // escape leaves the root, while inside stays within it. This only makes a difference in the pass
  // with links followed.
  tree.symlink("../../outside", "repo/apps/escape");
  tree.symlink("web", "repo/apps/inside");
  const std::vector<std::string> names = {"package.json", "pyproject.toml"};
  for (bool follow : {false, true}) {
    const auto plain = walk_fs(tree.path("repo"), std::nullopt, follow, {}, std::nullopt);
    // The extra argument names the files to read ahead while their directory is being walked.
    // Everything else must match the plain walk.
    const auto ahead = walk_fs(tree.path("repo"), std::nullopt, follow, {}, std::nullopt, names);
    ASSERT_EQ(listed(*ahead), listed(*plain));
    EXPECT_FALSE(ahead->files().contains("ignored/package.json"));
    // read_str must give the same answer with or without read-ahead for every listed path,
    // including refusals for the oversized and non-UTF-8 manifests.
    for (const std::string& path : listed(*plain)) EXPECT_EQ(ahead->read_str(path), plain->read_str(path)) << path;
    EXPECT_EQ(ahead->incomplete(), plain->incomplete());
    // The oversized and Latin-1 manifests make both sets incomplete in both link modes.
    EXPECT_TRUE(ahead->incomplete());  // the large and the Latin-1 manifests
  }
}

// Subtrees walked on other threads are put back where the serial walk
// meets them: files, issues in their order, the flags. The budget and the
// depth limit must cut exactly where one thread cuts.
TEST(WalkThreads, SameResultAsOneThread) {
  // A Git LFS pointer, written below as a .gitignore, so each two/deep raises an issue.
  const std::string lfs = "version https://git-lfs.github.com/spec/v1\noid sha256:4d7a\nsize 12\n";
  TempTree tree;
  tree.write(".gitignore", "*.log\n!keep.log\nignored/\n");
  tree.write(".tessanignore", "*.tmp\n");
  tree.write("bad\xff.py");
  tree.write("a.log");
  // "a" is absent but "a-b" is present, so top-level order across threads still has to match the
  // single walk. Each top directory repeats the same mix of ignored, pruned and non-UTF-8 entries.
  for (const char* top : {"apps", "libs", "a-b", "z"}) {
    const std::string t(top);
    tree.write(t + "/root.py", "x");
    tree.write(t + "/bad\xfe.py");
    for (const char* mid : {"one", "two", "ignored", "node_modules", "dist"}) {
      const std::string m = t + "/" + mid;
      tree.write(m + "/a.py", "xx");
      tree.write(m + "/b.log");
      tree.write(m + "/keep.log");
      tree.write(m + "/c.tmp");
      tree.write(m + "/deep/bad\xfd/x.py");
      tree.write(m + "/deep/er/y.py", "yyy");
    }
    tree.write(t + "/dist/PKG-INFO");
    // Prunes one/deep, so that subtree's non-UTF-8 name is never reached.
    tree.write(t + "/one/.gitignore", "deep/\n");
    tree.write(t + "/two/deep/.gitignore", lfs);
  }
  // Besides the built tree, two directories of the source checkout give larger real trees to
  // compare.
  const std::vector<std::string> roots = {tree.path(), std::string(TESSAN_SOURCE_DIR) + "/tests/python/fixtures",
                                          std::string(TESSAN_SOURCE_DIR) + "/src"};
  // Small budgets cut the walk part way, often inside a subtree another thread would walk. A
  // budget of 100000 is given as a number and is expected not to cut at all.
  const std::vector<std::optional<uint64_t>> budgets = {std::nullopt, 0, 1, 7, 40, 100000};
  const std::vector<std::optional<uint64_t>> depths = {std::nullopt, 0, 1, 2, 3};
  for (const std::string& root : roots) {
    for (const auto& budget : budgets) {
      for (const auto& depth : depths) {
        for (const std::vector<std::string>& extra : {std::vector<std::string>{}, {".tessanignore"}}) {
          SCOPED_TRACE(root + " max_files=" + (budget ? std::to_string(*budget) : "-") +
                       " max_depth=" + (depth ? std::to_string(*depth) : "-") + " extra=" + std::to_string(extra.size()));
          // The single-threaded run is the reference, and the same walk with four threads must
          // produce an identical dump.
          const std::string serial = dump(*walk_fs(root, budget, false, extra, depth, 1));
          EXPECT_EQ(dump(*walk_fs(root, budget, false, extra, depth, 4)), serial);
        }
      }
    }
  }
  // The tree holds issues in several subtrees, so their order is tested.
  const auto set = walk_fs(tree.path(), std::nullopt, false, {}, std::nullopt, 4);
  // Issues come from the root and from every top directory (non-UTF-8 names and the LFS pointers),
  // so their merged order across threads is checked.
  EXPECT_GE(set->issues().size(), 10u);
  EXPECT_TRUE(set->incomplete());
}

}  // namespace
}  // namespace tessan::fileset
