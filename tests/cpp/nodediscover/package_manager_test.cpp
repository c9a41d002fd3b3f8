// Package-manager inference: declared `packageManager` fields first, at every
// ancestor, then the lock files of the nearest directory that has any.
#include <gtest/gtest.h>

#include <algorithm>

#include "ecosystems/node/package_manager.h"
#include "support/memory_files.h"

namespace tessan::ecosystems::node {
namespace {

// One scenario. `paths` is the in-memory file listing, `declared` maps a directory ("" is the
// root) to its raw packageManager text, and `dir` is the directory asked about.
struct Case {
  const char* label;
  std::vector<std::string> paths;
  std::map<std::string, std::string> declared;  ///< directory → packageManager value
  std::string dir;
  /// "name|version|source|declared" or "" for no manager.
  std::string expected;
  // Expected candidate names, sorted by name. This is empty when neither a known declaration nor a
  // lock file is found, and it holds several names when lock files conflict.
  std::vector<std::string> candidates;
};

// Flattens the optional result into one comparable string: "" for no manager, "-" for a missing
// version, and the flag as "declared" or "files". For example, a pnpm-lock.yaml hit reads
// "pnpm|-|pnpm-lock.yaml|files".
std::string describe(const std::optional<RawPackageManager>& m) {
  if (!m) return "";
  return m->name + "|" + m->version.value_or("-") + "|" + m->source + "|" + (m->declared ? "declared" : "files");
}

class InferPackageManager : public ::testing::TestWithParam<Case> {};

TEST_P(InferPackageManager, Decides) {
  const Case& c = GetParam();
  auto files = testing::listed(c.paths);
  ManifestMap manifests;
  // operator[] creates a manifest only for directories the case declares, and only its
  // package_manager field is set, so every other directory has no manifest entry.
  for (const auto& [dir, value] : c.declared) manifests[dir].package_manager = value;
  PackageManagerInference result = infer_package_manager(*files, c.dir, manifests);
  EXPECT_EQ(describe(result.manager), c.expected);
  EXPECT_EQ(result.candidates, c.candidates);
}

// A declared name is trimmed and lower-cased, and its version is everything after the first '@'.
// An unknown name such as deno is skipped, so the search keeps climbing. A known declaration at
// any ancestor beats lock files, even ones in the asked directory itself.
INSTANTIATE_TEST_SUITE_P(
    Declared, InferPackageManager,
    ::testing::Values(
        Case{"version_is_everything_after_first_at", {}, {{"", "pnpm@9.12.0+sha512.abc"}}, "",
             "pnpm|9.12.0+sha512.abc|package.json|declared", {"pnpm"}},
        Case{"trimmed_and_lowered", {}, {{"", " Yarn@4.1.0 "}}, "", "yarn|4.1.0|package.json|declared", {"yarn"}},
        Case{"no_version", {}, {{"", "yarn"}}, "", "yarn|-|package.json|declared", {"yarn"}},
        Case{"empty_version", {}, {{"", "yarn@"}}, "", "yarn|-|package.json|declared", {"yarn"}},
        Case{"unknown_name_passed_over", {}, {{"apps/web", "deno@2"}, {"", "npm@10"}}, "apps/web",
             "npm|10|package.json|declared", {"npm"}},
        Case{"nearest_declaration_wins", {}, {{"apps/web", "bun@1.1"}, {"", "npm@10"}}, "apps/web",
             "bun|1.1|apps/web/package.json|declared", {"bun"}},
        Case{"declared_above_beats_lock_file_below", {"apps/web/package-lock.json"}, {{"", "yarn@4"}}, "apps/web",
             "yarn|4|package.json|declared", {"yarn"}},
        Case{"only_unknown_names_fall_back_to_files", {"pnpm-lock.yaml"}, {{"", "deno@2"}}, "",
             "pnpm|-|pnpm-lock.yaml|files", {"pnpm"}}),
    [](const auto& info) { return std::string(info.param.label); });

// Both npm lock files give one candidate, with the shrinkwrap as source. Two managers give no
// manager but both candidates. bun.lock is preferred over bun.lockb. pnpm-workspace.yaml counts
// from any ancestor. The nearest directory holding lock files hides the ones above it, and sibling
// directories never count.
INSTANTIATE_TEST_SUITE_P(
    Files, InferPackageManager,
    ::testing::Values(
        Case{"two_npm_locks_one_candidate", {"package-lock.json", "npm-shrinkwrap.json"}, {}, "",
             "npm|-|npm-shrinkwrap.json|files", {"npm"}},
        Case{"conflict_lists_candidates_by_name", {"yarn.lock", "package-lock.json"}, {}, "", "", {"npm", "yarn"}},
        Case{"all_four", {"bun.lockb", "yarn.lock", "pnpm-lock.yaml", "package-lock.json"}, {}, "", "",
             {"bun", "npm", "pnpm", "yarn"}},
        Case{"bun_text_lock_before_binary", {"bun.lockb", "bun.lock"}, {}, "", "bun|-|bun.lock|files", {"bun"}},
        Case{"pnpm_workspace_counts_for_every_package", {"pnpm-workspace.yaml"}, {}, "packages/a/b",
             "pnpm|-|pnpm-workspace.yaml|files", {"pnpm"}},
        Case{"pnpm_lock_and_workspace_one_candidate", {"pnpm-workspace.yaml", "pnpm-lock.yaml"}, {}, "",
             "pnpm|-|pnpm-lock.yaml|files", {"pnpm"}},
        Case{"nearest_lock_hides_root", {"yarn.lock", "web/package-lock.json"}, {}, "web",
             "npm|-|web/package-lock.json|files", {"npm"}},
        Case{"lock_files_in_a_sibling_do_not_count", {"api/yarn.lock"}, {}, "web", "", {}},
        Case{"nothing", {"web/package.json"}, {}, "web", "", {}}),
    [](const auto& info) { return std::string(info.param.label); });

// One index answers for many directories and remembers what each learned
// from its parent: the answers must not depend on the order of the questions.
TEST(PackageManagerIndex, AgreesWithOneInferencePerDirectory) {
  // The layout reaches every kind of answer: a/b/c has two managers' locks, a declares an unknown
  // name, c declares pnpm, and e/f declares bun under e's pnpm workspace file.
  auto files = testing::listed({"yarn.lock", "a/b/package-lock.json", "a/b/c/bun.lock", "a/b/c/yarn.lock",
                                "c/x/package.json", "d/e/package.json", "e/pnpm-workspace.yaml"});
  ManifestMap manifests;
  manifests["a"].package_manager = "deno@2";
  manifests["c"].package_manager = "pnpm@9";
  manifests["e/f"].package_manager = "bun";
  // Children come before their parents here ("a/b/c/d" before "a"), so the index cannot rely on a
  // parent having been answered first.
  const std::vector<std::string> dirs = {"a/b/c/d", "a", "", "a/b", "c/x/y", "c", "d/e", "a/b/c", "e/f/g", "e"};
  for (bool reversed : {false, true}) {
    // A fresh index is built on each pass, so the reversed pass starts with nothing remembered.
    // Each answer is compared with a direct infer_package_manager call for the same directory.
    PackageManagerIndex index(*files, manifests);
    std::vector<std::string> order = dirs;
    if (reversed) std::reverse(order.begin(), order.end());
    for (const std::string& dir : order) {
      SCOPED_TRACE(dir);
      const PackageManagerInference expected = infer_package_manager(*files, dir, manifests);
      const PackageManagerInference got = index.infer(dir);
      EXPECT_EQ(describe(got.manager), describe(expected.manager));
      EXPECT_EQ(got.candidates, expected.candidates);
    }
  }
}

}  // namespace
}  // namespace tessan::ecosystems::node
