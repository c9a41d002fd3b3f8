/*
 * Tests `discover_upward`, which starts at a directory and climbs toward the filesystem root
 * looking for a workspace manifest whose member patterns claim the start. The manifests are uv
 * tables in `pyproject.toml`, `workspaces` in `package.json`, or `pnpm-workspace.yaml`. The result
 * is the claiming root, `upload_root` (the way back up from the start, as `..` steps) and
 * `scan_origin` (the start relative to that root). When nothing claims the start, the root comes
 * back unchanged and both relative paths are ".". Each parameterised case builds a fresh
 * `TempTree` from its file map. Separate tests pin the climb depth limit, which manifests are read
 * at all, and how `..` and links in the start path are treated.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "support/disk_files.h"
#include "ecosystems/workspace/workspace.h"

namespace tessan::ecosystems::workspace {
namespace {

using testing::TempTree;
using Files = std::map<std::string, std::string>;

constexpr const char* kUvApps = "[tool.uv.workspace]\nmembers = [\"apps/*\"]\n";
constexpr const char* kProject = "[project]\nname = \"x\"\n";

struct UpwardCase {
  const char* name;
  Files files;
  const char* root;            // relative to the tree
  const char* expected_root;   // nullptr: the root is unchanged
  // These defaults are compared only when `expected_root` is set, so unclaimed cases can stop
  // after four fields.
  const char* upload_root = ".";
  const char* scan_origin = ".";
  // Passed straight to `discover_upward` as the ecosystem switches. Only the `python_off` and
  // `node_off` cases change them.
  bool python = true;
  bool node = true;
};

class Upward : public ::testing::TestWithParam<UpwardCase> {};

TEST_P(Upward, FindsTheClaimingWorkspace) {
  const UpwardCase& c = GetParam();
  TempTree tree(c.files);
  const std::string root = tree.path(c.root);
  const EffectiveRoot got = discover_upward(root, c.python, c.node);
  // Unclaimed: the root must be the absolute start path as given, not a normalised form of it.
  if (c.expected_root == nullptr) {
    EXPECT_EQ(got.root, root);
    EXPECT_EQ(got.upload_root, ".");
    EXPECT_EQ(got.scan_origin, ".");
  } else {
    // The expected root goes through `tree.path` because the result is absolute, while the two
    // relative fields are compared as written. For example, in `uv_member` the start is
    // `repo/apps/api` and the root is `repo`, so `upload_root` is "../.." (two levels) and
    // `scan_origin` is "apps/api".
    EXPECT_EQ(got.root, tree.path(c.expected_root));
    EXPECT_EQ(got.upload_root, c.upload_root);
    EXPECT_EQ(got.scan_origin, c.scan_origin);
  }
}

// Notable cases: `"*"` matches one path component only, so it cannot claim `apps/api`. A matched
// directory needs its own `pyproject.toml`. The nearest workspace root decides alone, so
// `repo/sub` failing to claim stops the climb even though `repo` would match. An empty Node
// `workspaces` object still ends the search. With node off, `sub/package.json` is skipped and
// `repo` claims. Unparsable or non-UTF-8 manifests are not candidates, so the climb continues past
// them.
const UpwardCase kCases[] = {
    {"uv_member", {{"repo/pyproject.toml", kUvApps}, {"repo/apps/api/pyproject.toml", kProject}},
     "repo/apps/api", "repo", "../..", "apps/api"},
    {"uv_excluded",
     {{"repo/pyproject.toml", "[tool.uv.workspace]\nmembers = [\"apps/*\"]\nexclude = [\"apps/api\"]\n"},
      {"repo/apps/api/pyproject.toml", kProject}},
     "repo/apps/api", nullptr},
    {"uv_dot_slash_prefixes",
     {{"repo/pyproject.toml", "[tool.uv.workspace]\nmembers = [\"././apps/*\"]\n"},
      {"repo/apps/api/pyproject.toml", kProject}},
     "repo/apps/api", "repo", "../..", "apps/api"},
    {"uv_case_insensitive",
     {{"repo/pyproject.toml", "[tool.uv.workspace]\nmembers = [\"Apps/*\"]\n"},
      {"repo/apps/api/pyproject.toml", kProject}},
     "repo/apps/api", "repo", "../..", "apps/api"},
    {"uv_star_stays_in_one_component",
     {{"repo/pyproject.toml", "[tool.uv.workspace]\nmembers = [\"*\"]\n"},
      {"repo/apps/api/pyproject.toml", kProject}},
     "repo/apps/api", nullptr},
    {"uv_inside_a_member", {{"repo/pyproject.toml", kUvApps}, {"repo/apps/api/pyproject.toml", kProject},
                            {"repo/apps/api/src/main.py", ""}},
     "repo/apps/api/src", "repo", "../../..", "apps/api/src"},
    {"uv_matched_directory_without_pyproject",
     {{"repo/pyproject.toml", kUvApps}, {"repo/apps/api/main.py", ""}}, "repo/apps/api", nullptr},
    {"uv_table_without_members",
     {{"repo/pyproject.toml", "[tool.uv.workspace]\n"}, {"repo/apps/api/pyproject.toml", kProject}},
     "repo/apps/api", nullptr},
    {"nearest_candidate_only",
     {{"repo/pyproject.toml", "[tool.uv.workspace]\nmembers = [\"sub/apps/*\"]\n"},
      {"repo/sub/pyproject.toml", "[tool.uv.workspace]\nmembers = [\"libs/*\"]\n"},
      {"repo/sub/apps/api/pyproject.toml", kProject}},
     "repo/sub/apps/api", nullptr},
    {"root_is_itself_a_workspace_root",
     {{"repo/pyproject.toml", kUvApps}, {"repo/apps/api/pyproject.toml", "[tool.uv.workspace]\n"}},
     "repo/apps/api", nullptr},
    {"node_negation_keeps_others",
     {{"repo/package.json", R"({"workspaces": ["packages/*", "!packages/legacy"]})"},
      {"repo/packages/web/package.json", "{}"}},
     "repo/packages/web", "repo", "../..", "packages/web"},
    {"node_negation",
     {{"repo/package.json", R"({"workspaces": ["packages/*", "!packages/legacy"]})"},
      {"repo/packages/legacy/package.json", "{}"}},
     "repo/packages/legacy", nullptr},
    {"node_object_packages",
     {{"repo/package.json", R"({"workspaces": {"packages": ["packages/*"]}})"},
      {"repo/packages/web/package.json", "{}"}},
     "repo/packages/web", "repo", "../..", "packages/web"},
    {"node_empty_workspaces_object_stops_the_search",
     {{"repo/pyproject.toml", "[tool.uv.workspace]\nmembers = [\"sub/*\"]\n"},
      {"repo/sub/package.json", R"({"workspaces": {}})"},
      {"repo/sub/web/package.json", "{}"},
      {"repo/sub/web/pyproject.toml", kProject}},
     "repo/sub/web", nullptr},
    {"pnpm_workspace_yaml",
     {{"repo/pnpm-workspace.yaml", "packages:\n  - 'apps/*'\n"}, {"repo/apps/web/package.json", "{}"}},
     "repo/apps/web", "repo", "../..", "apps/web"},
    {"uv_fails_then_node_claims",
     {{"repo/pyproject.toml", "[tool.uv.workspace]\nmembers = [\"libs/*\"]\n"},
      {"repo/package.json", R"({"workspaces": ["apps/*"]})"},
      {"repo/apps/web/package.json", "{}"}},
     "repo/apps/web", "repo", "../..", "apps/web"},
    {"python_off_ignores_uv", {{"repo/pyproject.toml", kUvApps}, {"repo/apps/api/pyproject.toml", kProject}},
     "repo/apps/api", nullptr, ".", ".", false, true},
    {"node_off_looks_past_node_roots",
     {{"repo/pyproject.toml", "[tool.uv.workspace]\nmembers = [\"sub/*\"]\n"},
      {"repo/sub/package.json", R"({"workspaces": []})"},
      {"repo/sub/web/pyproject.toml", kProject}},
     "repo/sub/web", "repo", "../..", "sub/web", true, false},
    {"broken_manifests_are_no_workspace_roots",
     {{"repo/pyproject.toml", "[tool.uv.workspace]\nmembers = [\"a/*/*\"]\n"},
      {"repo/a/pyproject.toml", "[tool.uv.workspace\nmembers = "},
      {"repo/a/package.json", "{\"workspaces\": [,]}"},
      {"repo/a/b/api/pyproject.toml", kProject}},
     "repo/a/b/api", "repo", "../../..", "a/b/api"},
    {"non_utf8_manifest_is_ignored",
     {{"repo/pyproject.toml", kUvApps},
      {"repo/apps/pyproject.toml", "[tool.uv.workspace]\n# \xff\n"},
      {"repo/apps/api/pyproject.toml", kProject}},
     "repo/apps/api", "repo", "../..", "apps/api"},
    {"missing_root", {{"repo/pyproject.toml", kUvApps}}, "repo/apps/api", nullptr},
    {"root_is_a_file", {{"repo/pyproject.toml", kUvApps}, {"repo/apps/api", ""}}, "repo/apps/api", nullptr},
};

// Each case's `name` becomes the test name suffix, so names must be unique and made only of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, Upward, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Builds a path `levels` directories below `ws`. For example, `nested(2)` gives "ws/d0/d1".
std::string nested(int levels) {
  std::string out = "ws";
  for (int i = 0; i < levels; ++i) out += "/d" + std::to_string(i);
  return out;
}

// `members = ["**"]` matches at any depth, so only the climb limit decides the outcome. From 16
// directories down `ws` is found; from 17 it is not.
TEST(UpwardLimit, SixteenLevelsUpIsFoundSeventeenIsNot) {
  for (const int levels : {16, 17}) {
    const std::string root = nested(levels);
    // The tree is rebuilt for each depth, so the two runs share no files.
    TempTree tree({{"ws/pyproject.toml", "[tool.uv.workspace]\nmembers = [\"**\"]\n"},
                   {root + "/pyproject.toml", kProject}});
    const EffectiveRoot got = discover_upward(tree.path(root), true, true);
    if (levels == 16) {
      EXPECT_EQ(got.root, tree.path("ws"));
      // Sixteen `..` steps, one per `dN` level between the start and `ws`.
      EXPECT_EQ(got.upload_root, "../../../../../../../../../../../../../../../..");
      // `substr(3)` drops the leading "ws/", leaving the start relative to the root.
      EXPECT_EQ(got.scan_origin, root.substr(3));
    } else {
      // At 17 levels the start is unclaimed and its root is returned as given.
      EXPECT_EQ(got.root, tree.path(root));
      EXPECT_EQ(got.scan_origin, ".");
    }
  }
}

TEST(UpwardReads, ManifestsBehindLinksOrTooLargeAreNotRead) {
  // A workspace table reached through a link in the last component, or past
  // the read bound, does not count; the search goes on to `repo`.
  TempTree tree({{"repo/pyproject.toml", "[tool.uv.workspace]\nmembers = [\"a/*/*\"]\n"},
                 {"elsewhere/pyproject.toml", "[tool.uv.workspace]\n"},
                 {"repo/a/b/api/pyproject.toml", kProject}});
  // The link makes `repo/a/b/pyproject.toml` a workspace table with no members. If it were read,
  // `a/b` would be the nearest candidate and the climb would stop there unclaimed.
  tree.symlink(tree.path("elsewhere/pyproject.toml"), "repo/a/b/pyproject.toml");
  std::string big = "[tool.uv.workspace]\n";
  // The header plus "# ", the bound's worth of `x` and the newline push the file just past
  // `kMaxDiskReadBytes`.
  big += "# " + std::string(fileset::kMaxDiskReadBytes, 'x') + "\n";
  tree.write("repo/a/pyproject.toml", big);
  const EffectiveRoot got = discover_upward(tree.path("repo/a/b/api"), true, false);
  EXPECT_EQ(got.root, tree.path("repo"));
  EXPECT_EQ(got.scan_origin, "a/b/api");
}

TEST(UpwardPaths, LexicalClimbThroughALinkedDirectory) {
  // `alias` points into the repository; the climb follows the text of the
  // path, so the root of `alias/apps/api` is `alias`, never `repo`'s parent.
  TempTree tree({{"repo/pyproject.toml", kUvApps}, {"repo/apps/api/pyproject.toml", kProject}});
  tree.symlink(tree.path("repo"), "alias");
  // The `..` and `.` segments collapse textually: `api/../api/.` yields `scan_origin` "apps/api",
  // and the root stays under `alias`.
  const EffectiveRoot got = discover_upward(tree.path("alias/apps/api/../api/."), true, true);
  EXPECT_EQ(got.root, tree.path("alias"));
  EXPECT_EQ(got.upload_root, "../..");
  EXPECT_EQ(got.scan_origin, "apps/api");
}

TEST(UpwardPaths, ParentOfALinkThatLeadsElsewhereStaysPut) {
  // `repo/apps/x/..` reads as `repo/apps`, but `x` leads out of the
  // repository, so the directory named is `elsewhere`: a member of nothing.
  TempTree tree({{"repo/pyproject.toml", "[tool.uv.workspace]\nmembers = [\"*\"]\n"},
                 {"repo/apps/pyproject.toml", kProject},
                 {"elsewhere/deep/notes.txt", ""}});
  tree.symlink(tree.path("elsewhere/deep"), "repo/apps/x");
  // A lexical reading would give `repo/apps`, which `repo`'s `"*"` pattern and
  // `apps/pyproject.toml` would claim. The unchanged result shows the `..` is taken after the link
  // instead.
  const std::string root = tree.path("repo/apps/x/..");
  const EffectiveRoot got = discover_upward(root, true, true);
  // An unclaimed start comes back exactly as passed, `..` included.
  EXPECT_EQ(got.root, root);
  EXPECT_EQ(got.upload_root, ".");
  EXPECT_EQ(got.scan_origin, ".");
}

}  // namespace
}  // namespace tessan::ecosystems::workspace
