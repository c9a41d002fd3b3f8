/*
 * Tests discover_at_root, which takes a file listing of the root, a Node discovery given as data
 * and two flags that turn the uv and Node parts on, and returns diagnostics with an optional
 * merged workspace. The uv cases run as a parameterised suite: each builds a temporary tree with
 * TempTree, lists it through disk_files_below and passes an empty Node discovery. The Node tests
 * build RawNodeDiscovery values by hand with node_root and check the kind, the merged member list
 * and the order of diagnostics when both parts are present.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "support/disk_files.h"
#include "ecosystems/workspace/workspace.h"

namespace tessan::ecosystems::workspace {
namespace {

using testing::TempTree;
using Files = std::map<std::string, std::string>;
using Strings = std::vector<std::string>;

// A minimal pyproject.toml with a [project] table and no workspace table.
constexpr const char* kProject = "[project]\nname = \"x\"\n";

// Diagnostics as "code|path|message" lines, in the order returned.
Strings describe(const std::vector<model::Diagnostic>& diagnostics) {
  Strings out;
  // A diagnostic without a path is shown with an empty middle field.
  for (const auto& d : diagnostics) out.push_back(d.code + "|" + d.path.value_or("") + "|" + d.message);
  return out;
}

// One uv scenario; name becomes the test-name suffix.
struct AtRootCase {
  const char* name;
  Files files;
  Strings members;  // empty: no workspace
  Strings diagnostics;
};

class UvAtRoot : public ::testing::TestWithParam<AtRootCase> {};

TEST_P(UvAtRoot, ExpandsMembers) {
  const AtRootCase& c = GetParam();
  TempTree tree(c.files);
  const auto files = testing::disk_files_below(tree);
  // The empty braces are an empty Node discovery, so only uv contributes; both ecosystem flags are
  // on.
  const auto [diagnostics, workspace] = discover_at_root(*files, {}, true, true);
  EXPECT_EQ(describe(diagnostics), c.diagnostics);
  if (c.members.empty()) {
    EXPECT_FALSE(workspace.has_value());
    return;
  }
  ASSERT_TRUE(workspace.has_value());
  EXPECT_EQ(workspace->kind, "uv");
  EXPECT_EQ(workspace->path, ".");
  EXPECT_EQ(workspace->members, c.members);
}

// Builds a pyproject.toml with a [tool.uv.workspace] table; members and exclude are pasted in raw
// as TOML arrays, e.g. uv(R"(["a"])") gives "[tool.uv.workspace]\nmembers = [\"a\"]\n", and
// exclude is left out when empty.
std::string uv(const std::string& members, const std::string& exclude = "") {
  std::string out = "[tool.uv.workspace]\nmembers = " + members + "\n";
  if (!exclude.empty()) out += "exclude = " + exclude + "\n";
  return out;
}

// Per the cases: "." always leads the members; a matched directory without pyproject.toml gets
// TS400 and is left out; excluded directories count for nothing; a glob with no match, or only
// excluded matches, gets TS402 as written, invalid "libs/[" included; hidden path parts never
// match; matching ignores case and lists repeats once; a nested table gets TS401 on the member; a
// missing or unparsable table gives no workspace and no diagnostic.
const AtRootCase kUvCases[] = {
    {"member_without_pyproject",
     {{"pyproject.toml", uv(R"(["libs/*"])")}, {"libs/a/pyproject.toml", kProject}, {"libs/docs/index.md", ""}},
     {".", "libs/a"},
     {"TS400|.|workspace member `libs/docs` is missing a pyproject.toml"}},
    {"excluded_directory_is_not_counted",
     {{"pyproject.toml", uv(R"(["libs/*"])", R"(["./libs/docs"])")},
      {"libs/a/pyproject.toml", kProject},
      {"libs/docs/index.md", ""}},
     {".", "libs/a"},
     {}},
    {"glob_matching_nothing_is_named_as_written",
     {{"pyproject.toml", uv(R"(["./nope/*", "libs/[", "libs/*"])")}, {"libs/a/pyproject.toml", kProject}},
     {".", "libs/a"},
     {"TS402|.|workspace members glob `./nope/*` matched nothing",
      "TS402|.|workspace members glob `libs/[` matched nothing"}},
    {"only_excluded_matches_count_as_nothing",
     {{"pyproject.toml", uv(R"(["libs/*"])", R"(["libs/*"])")}, {"libs/a/pyproject.toml", kProject}},
     {"."},
     {"TS402|.|workspace members glob `libs/*` matched nothing"}},
    {"hidden_directories_never_match",
     {{"pyproject.toml", uv(R"(["*/*", ".hidden/*"])")},
      {".hidden/x/pyproject.toml", kProject},
      {"libs/.cache/pyproject.toml", kProject},
      {"libs/a/pyproject.toml", kProject}},
     {".", "libs/a"},
     {"TS402|.|workspace members glob `.hidden/*` matched nothing"}},
    {"case_insensitive_and_repeated_matches",
     {{"pyproject.toml", uv(R"(["LIBS/*", "libs/a", "libs/?"])")},
      {"libs/a/pyproject.toml", kProject},
      {"libs/b/pyproject.toml", kProject}},
     {".", "libs/a", "libs/b"},
     {}},
    {"nested_workspace",
     {{"pyproject.toml", uv(R"(["libs/*"])")}, {"libs/a/pyproject.toml", "[tool.uv.workspace]\n"}},
     {".", "libs/a"},
     {"TS401|libs/a|nested workspace: member declares its own [tool.uv.workspace]"}},
    {"table_without_members", {{"pyproject.toml", "[tool.uv.workspace]\n"}, {"libs/a/pyproject.toml", kProject}},
     {"."}, {}},
    {"no_table", {{"pyproject.toml", kProject}, {"libs/a/pyproject.toml", kProject}}, {}, {}},
    {"unparsable_root", {{"pyproject.toml", "[tool.uv.workspace\n"}, {"libs/a/pyproject.toml", kProject}}, {}, {}},
};

// Names each instance after its case, so case names must be unique and valid test identifiers.
INSTANTIATE_TEST_SUITE_P(Cases, UvAtRoot, ::testing::ValuesIn(kUvCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(UvAtRoot, Ts401IsAnError) {
  // With Node off, TS401 is the only diagnostic, and its severity is checked.
  TempTree tree({{"pyproject.toml", uv(R"(["a"])")}, {"a/pyproject.toml", "[tool.uv.workspace]\n"}});
  const auto [diagnostics, workspace] = discover_at_root(*testing::disk_files_below(tree), {}, true, false);
  ASSERT_EQ(diagnostics.size(), 1u);
  EXPECT_EQ(diagnostics[0].severity, "error");
}

node::RawNodeDiscovery node_root(Strings members, Strings unmatched, const char* manager) {
  node::RawNodeWorkspace root;
  root.dir = ".";
  root.members = std::move(members);
  root.unmatched = std::move(unmatched);
  // With a null manager, package_manager stays unset.
  if (manager) root.package_manager = node::RawPackageManager{manager, std::nullopt, "pnpm-lock.yaml", false};
  node::RawNodeWorkspace nested = root;
  nested.dir = "apps";
  nested.unmatched = {"never/*"};
  node::RawNodeDiscovery out;
  out.workspaces = {root, nested};
  std::swap(out.workspaces[0], out.workspaces[1]);  // the root need not come first
  return out;
}

// The manager name becomes the kind, or "node" with none; root members come out with "." first and
// the rest in byte order, '+' before 'a'.
TEST(NodeAtRoot, KindFromThePackageManager) {
  TempTree tree(Files{{"package.json", "{}"}});
  const auto files = testing::disk_files_below(tree);
  for (const char* manager : {"pnpm", static_cast<const char*>(nullptr)}) {
    const auto [diagnostics, workspace] =
        discover_at_root(*files, node_root({"apps/web", "+tools"}, {"libs/*"}, manager), true, true);
    EXPECT_EQ(describe(diagnostics), Strings{"TS402|.|workspace members glob `libs/*` matched nothing"});
    ASSERT_TRUE(workspace.has_value());
    EXPECT_EQ(workspace->kind, manager ? manager : "node");
    EXPECT_EQ(workspace->members, (Strings{".", "+tools", "apps/web"}));
  }
}

// Both parts give kind "mixed"; the member lists are merged with no repeats, since "." and
// "svc/api" come from both sides.
TEST(NodeAtRoot, MixedWithUv) {
  TempTree tree({{"pyproject.toml", uv(R"(["svc/*", "nope"])")},
                 {"svc/api/pyproject.toml", kProject},
                 {"apps/web/package.json", "{}"}});
  const auto files = testing::disk_files_below(tree);
  const auto [diagnostics, workspace] =
      discover_at_root(*files, node_root({".", "apps/web", "svc/api"}, {"tools/*"}, "pnpm"), true, true);
  // uv's diagnostics come first, then Node's.
  EXPECT_EQ(describe(diagnostics), (Strings{"TS402|.|workspace members glob `nope` matched nothing",
                                            "TS402|.|workspace members glob `tools/*` matched nothing"}));
  ASSERT_TRUE(workspace.has_value());
  EXPECT_EQ(workspace->kind, "mixed");
  EXPECT_EQ(workspace->members, (Strings{".", "apps/web", "svc/api"}));
}

// The third argument turns uv on and the fourth Node: uv alone gives "uv", Node alone the manager
// "npm", neither gives no workspace; .second is the workspace.
TEST(NodeAtRoot, EcosystemFlagsSelectTheParts) {
  TempTree tree({{"pyproject.toml", uv(R"(["svc/*"])")}, {"svc/api/pyproject.toml", kProject}});
  const auto files = testing::disk_files_below(tree);
  const auto discovery = node_root({"apps/web"}, {}, "npm");
  EXPECT_EQ(discover_at_root(*files, discovery, true, false).second->kind, "uv");
  EXPECT_EQ(discover_at_root(*files, discovery, false, true).second->kind, "npm");
  EXPECT_FALSE(discover_at_root(*files, discovery, false, false).second.has_value());
}

}  // namespace
}  // namespace tessan::ecosystems::workspace
