// Node discovery over in-memory file sets: packages, workspaces, errors and
// file ownership.
#include <gtest/gtest.h>

#include "ecosystems/node/discovery.h"
#include "support/memory_files.h"

namespace tessan::ecosystems::node {
namespace {

using testing::MemoryFile;
using Texts = std::vector<std::string>;

// Keeps result order, so comparing against a list also checks how discover sorts packages.
Texts dirs_of(const std::vector<RawNodePackage>& packages) {
  Texts out;
  for (const auto& p : packages) out.push_back(p.dir);
  return out;
}

// Joins each error as "path: message" in result order, so expected lists also check the sorting of
// errors.
Texts errors_of(const RawNodeDiscovery& d) {
  Texts out;
  for (const auto& e : d.errors) out.push_back(e.path + ": " + e.message);
  return out;
}

// A signal of the package by name, the two language signals included.
std::optional<RawTechnologySignal> signal(const RawNodePackage& p, std::string_view name) {
  // Language signals are searched first, then the package's own, and the first signal with the
  // name wins.
  for (const auto& s : language_signals(p.languages)) {
    if (s.name == name) return s;
  }
  for (const auto& s : p.signals) {
    if (s.name == name) return s;
  }
  return std::nullopt;
}

// A lone root manifest yields one package at ".". Its .nvmrc value loses the trailing newline
// ("v20\n" becomes "v20"), and with no workspace declared there are no workspaces.
TEST(Discover, RootPackageOnly) {
  auto files = testing::memory_files({{"package.json", R"({"name": "web", "engines": {"node": ">=20"},
      "dependencies": {"react": "^18.2.0"}, "scripts": {"build": "vite build"}})"},
                                      {".nvmrc", "v20\n"}, {"index.html", ""}});
  RawNodeDiscovery d = discover(*files);
  ASSERT_EQ(d.packages.size(), 1u);
  const RawNodePackage& p = d.packages[0];
  EXPECT_EQ(p.dir, ".");
  EXPECT_EQ(p.manifest_path, "package.json");
  EXPECT_EQ(p.name, "web");
  EXPECT_EQ(p.requires_node, ">=20");
  EXPECT_EQ(p.index_html, "index.html");
  EXPECT_EQ(p.scripts.at("build"), "vite build");
  ASSERT_EQ(p.version_pins.size(), 1u);
  EXPECT_EQ(p.version_pins[0].source, ".nvmrc");
  EXPECT_EQ(p.version_pins[0].value, "v20");
  EXPECT_TRUE(p.parsed);
  ASSERT_TRUE(signal(p, "react").has_value());
  EXPECT_TRUE(d.workspaces.empty());
  EXPECT_TRUE(d.errors.empty());
}

TEST(Discover, PackageJsonWorkspace) {
  auto files = testing::memory_files({
      {"package.json", R"({"workspaces": ["packages/*", "tools/*"], "packageManager": "yarn@4.1.0"})"},
      {"packages/a/package.json", "{}"},
      {"packages/b/package.json", "{}"},
      {"yarn.lock", ""},
  });
  RawNodeDiscovery d = discover(*files);
  EXPECT_EQ(dirs_of(d.packages), (Texts{".", "packages/a", "packages/b"}));
  ASSERT_EQ(d.workspaces.size(), 1u);
  const RawNodeWorkspace& w = d.workspaces[0];
  EXPECT_EQ(w.dir, ".");
  EXPECT_EQ(w.sources, (Texts{"package.json"}));
  EXPECT_EQ(w.patterns, (Texts{"packages/*", "tools/*"}));
  EXPECT_EQ(w.members, (Texts{"packages/a", "packages/b"}));
  EXPECT_EQ(w.unmatched, (Texts{"tools/*"}));
  EXPECT_TRUE(w.has_manifest);
  ASSERT_TRUE(w.package_manager.has_value());
  EXPECT_EQ(w.package_manager->name, "yarn");
  EXPECT_EQ(w.package_manager->version, "4.1.0");
  // Members inherit the root's declared manager.
  ASSERT_TRUE(d.packages[1].package_manager.has_value());
  // The inherited manager keeps the root manifest as its source.
  EXPECT_EQ(d.packages[1].package_manager->source, "package.json");
  EXPECT_TRUE(d.errors.empty());
}

// Without a root package.json the workspace still exists, and its manager is taken as pnpm from
// the workspace file itself. The negated pattern drops apps/legacy from the members.
TEST(Discover, PnpmWorkspaceWithAndWithoutRootManifest) {
  const std::string yaml = "packages:\n  - 'apps/*'\n  - '!apps/legacy'\n";
  auto bare = testing::memory_files({{"pnpm-workspace.yaml", yaml}, {"apps/web/package.json", "{}"},
                                     {"apps/legacy/package.json", "{}"}});
  RawNodeDiscovery d = discover(*bare);
  ASSERT_EQ(d.workspaces.size(), 1u);
  EXPECT_FALSE(d.workspaces[0].has_manifest);
  EXPECT_EQ(d.workspaces[0].sources, (Texts{"pnpm-workspace.yaml"}));
  EXPECT_EQ(d.workspaces[0].members, (Texts{"apps/web"}));
  EXPECT_EQ(d.workspaces[0].package_manager->name, "pnpm");
  EXPECT_EQ(d.workspaces[0].package_manager->source, "pnpm-workspace.yaml");

  // With both files the sources merge, and the patterns come back sorted as bytes. `!` sorts
  // before letters, so "!apps/legacy" leads.
  auto both = testing::memory_files({{"pnpm-workspace.yaml", yaml},
                                     {"package.json", R"({"workspaces": ["tools/*"]})"},
                                     {"apps/web/package.json", "{}"},
                                     {"tools/x/package.json", "{}"}});
  d = discover(*both);
  ASSERT_EQ(d.workspaces.size(), 1u);
  const RawNodeWorkspace& w = d.workspaces[0];
  EXPECT_TRUE(w.has_manifest);
  EXPECT_EQ(w.sources, (Texts{"package.json", "pnpm-workspace.yaml"}));
  EXPECT_EQ(w.patterns, (Texts{"!apps/legacy", "apps/*", "tools/*"}));
  EXPECT_EQ(w.members, (Texts{"apps/web", "tools/x"}));
}

// The nested manifest uses the object form of workspaces, with its patterns under "packages".
TEST(Discover, NestedWorkspaceRootsAreSeparate) {
  auto files = testing::memory_files({{"package.json", R"({"workspaces": ["apps/*"]})"},
                                      {"apps/mono/package.json", R"({"workspaces": {"packages": ["libs/*"]}})"},
                                      {"apps/mono/libs/x/package.json", "{}"}});
  RawNodeDiscovery d = discover(*files);
  ASSERT_EQ(d.workspaces.size(), 2u);
  EXPECT_EQ(d.workspaces[0].dir, ".");
  EXPECT_EQ(d.workspaces[0].members, (Texts{"apps/mono"}));
  // A nested root's patterns are relative to it; its members, like every
  // directory of the result, to the scan root.
  EXPECT_EQ(d.workspaces[1].dir, "apps/mono");
  EXPECT_EQ(d.workspaces[1].members, (Texts{"apps/mono/libs/x"}));
  EXPECT_EQ(d.workspaces[1].unmatched, Texts{});
}

TEST(Discover, NestedRootNamesAreTakenLiterally) {
  // Glob characters in the root's own path match only themselves.
  auto files = testing::memory_files({{"[ab]*?/pnpm-workspace.yaml", "packages:\n  - 'p/*'\n"},
                                      {"[ab]*?/p/x/package.json", "{}"},
                                      {"a-z/p/y/package.json", "{}"},
                                      {"bz/p/z/package.json", "{}"}});
  // As a glob, "[ab]*?" would also match "a-z" ([ab] takes a, * takes "-", ? takes z) and "bz".
  // Taken literally, only the directory named "[ab]*?" holds members.
  RawNodeDiscovery d = discover(*files);
  ASSERT_EQ(d.workspaces.size(), 1u);
  EXPECT_EQ(d.workspaces[0].members, (Texts{"[ab]*?/p/x"}));
  EXPECT_EQ(d.workspaces[0].unmatched, Texts{});
}

// The error position counts within "p/[x" as written, where the `[` is at index 2, not within the
// pattern joined to the nested root's path.
TEST(Discover, NestedRootPatternErrorsCountInThePatternAsWritten) {
  auto files = testing::memory_files({{"deep/root/pnpm-workspace.yaml", "packages:\n  - 'p/[x'\n"}});
  RawNodeDiscovery d = discover(*files);
  ASSERT_EQ(d.errors.size(), 1u);
  EXPECT_EQ(d.errors[0].path, "deep/root/pnpm-workspace.yaml");
  EXPECT_NE(d.errors[0].message.find("`p/[x`: Pattern syntax error near position 2:"), std::string::npos)
      << d.errors[0].message;
}

// Errors sort by path, then by message bytes, which puts "`name`" before "invalid". Unreadable
// files, malformed JSON, a non-object root, a wrong field type and bad YAML each yield an error.
// The second packages key is reported at its own line.
TEST(Discover, ErrorsCarryTheirFileSortedAndOnce) {
  auto files = testing::memory_files({
      {"package.json", R"({"workspaces": ["../out"], "name": 3})"},
      {"pnpm-workspace.yaml", "packages:\n  - ../out\n  - 'open\nother: 1\npackages: []\n"},
      {"broken/package.json", "{\"a\": 1,}"},
      {"array/package.json", "[1, 2]"},
      {"gone/package.json", std::nullopt, /*unavailable=*/true},
      {"gone/pnpm-workspace.yaml", std::nullopt, /*unavailable=*/true},
  });
  RawNodeDiscovery d = discover(*files);
  EXPECT_EQ(errors_of(d),
            (Texts{
                "array/package.json: package.json root must be an object",
                "broken/package.json: invalid JSON: trailing comma at line 1 column 9",
                "gone/package.json: package.json is unavailable, too large, non-UTF-8, or unreadable",
                "gone/pnpm-workspace.yaml: pnpm-workspace.yaml is unavailable, too large, non-UTF-8, or unreadable",
                "package.json: `name` must be a string",
                // The same bad pattern from both declarations is reported once,
                // against the workspace's first source.
                "package.json: invalid workspace glob `../out`: pattern escapes the workspace root",
                "pnpm-workspace.yaml: duplicate `packages` key at line 5",
                "pnpm-workspace.yaml: line 3: unterminated single-quoted workspace glob",
            }));
  // Broken manifests still give packages.
  EXPECT_EQ(dirs_of(d.packages), (Texts{".", "array", "broken", "gone"}));
  // packages[1] is "array", whose manifest is valid JSON but not an object, so parsed is false.
  EXPECT_FALSE(d.packages[1].parsed);
}

// A listing without contents leaves files pending. Discovery still finds the packages, the
// index.html and the pnpm workspace from paths alone, and reports no error.
TEST(Discover, PendingFilesAreNoErrors) {
  auto files = testing::listed({"package.json", "web/package.json", "pnpm-workspace.yaml", "web/index.html"});
  RawNodeDiscovery d = discover(*files);
  // The streamed message is evaluated only when the check fails, that is when errors is non-empty,
  // so [0] never indexes an empty list.
  EXPECT_TRUE(d.errors.empty()) << errors_of(d)[0];
  EXPECT_EQ(dirs_of(d.packages), (Texts{".", "web"}));
  EXPECT_EQ(d.packages[1].index_html, "web/index.html");
  // Discovery leaves the manifests and the workspace file pending afterwards.
  EXPECT_TRUE(files->is_pending("package.json"));
  EXPECT_TRUE(files->is_pending("web/package.json"));
  EXPECT_TRUE(files->is_pending("pnpm-workspace.yaml"));
  ASSERT_EQ(d.workspaces.size(), 1u);
  EXPECT_EQ(d.workspaces[0].sources, (Texts{"pnpm-workspace.yaml"}));
}

// web/api holds a pyproject.toml and web/plugin a package.json, so both count as nested projects
// and their files stay out of web's evidence. loose.ts lies under no package.
TEST(Discover, OwnFilesStopAtNestedProjects) {
  auto files = testing::memory_files({
      {"web/package.json", R"({"devDependencies": {"vite": "5"}})"},
      {"web/src/main.ts", ""},
      {"web/src/deep/util.js", ""},
      {"web/api/pyproject.toml", ""},
      {"web/api/handler.ts", ""},
      {"web/plugin/package.json", "{}"},
      {"web/plugin/index.js", ""},
      {"loose.ts", ""},
      {"web/vite.config.ts", ""},
      {"web/src/vite.config.js", ""},
  });
  RawNodeDiscovery d = discover(*files);
  ASSERT_EQ(dirs_of(d.packages), (Texts{"web", "web/plugin"}));
  const RawNodePackage& web = d.packages[0];
  ASSERT_TRUE(signal(web, "typescript").has_value());
  ASSERT_TRUE(signal(web, "javascript").has_value());
  // Evidence reaches into subdirectories such as src/deep, while config_files below takes only
  // files directly in web.
  EXPECT_EQ(signal(web, "typescript")->evidence, (Texts{"web/src/main.ts", "web/vite.config.ts"}));
  EXPECT_EQ(signal(web, "javascript")->evidence, (Texts{"web/src/deep/util.js", "web/src/vite.config.js"}));
  // Only direct files configure the package.
  EXPECT_EQ(web.config_files, (Texts{"web/vite.config.ts"}));
  EXPECT_EQ(web.vite.config_files, (Texts{"web/vite.config.ts"}));
  // web is not marked standalone here, even with vite declared and configured.
  EXPECT_FALSE(web.vite.standalone);
  ASSERT_TRUE(signal(d.packages[1], "javascript").has_value());
  EXPECT_EQ(signal(d.packages[1], "javascript")->evidence, (Texts{"web/plugin/index.js"}));
}

TEST(Discover, PackagesSortByRecordDirectory) {
  // The root is written "." and sorts after "-x" and "+y", byte-wise.
  auto files = testing::listed({"package.json", "-x/package.json", "+y/package.json", "a/package.json"});
  EXPECT_EQ(dirs_of(discover(*files).packages), (Texts{"+y", "-x", ".", "a"}));
}

// Two lock files of different managers leave the manager unset and list both, sorted, as
// candidates.
TEST(Discover, LockFileConflictLeavesCandidates) {
  auto files = testing::memory_files({{"package.json", "{}"}, {"package-lock.json", ""}, {"yarn.lock", ""}});
  RawNodeDiscovery d = discover(*files);
  ASSERT_EQ(d.packages.size(), 1u);
  EXPECT_FALSE(d.packages[0].package_manager.has_value());
  EXPECT_EQ(d.packages[0].package_manager_candidates, (Texts{"npm", "yarn"}));
}

}  // namespace
}  // namespace tessan::ecosystems::node
