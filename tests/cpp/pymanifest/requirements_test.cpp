/*
 * Tests how `requirements_project_deps` reads requirements files held in memory, checking the
 * flattened rows it returns in order. Its rules for comments, options and line continuations are
 * checked first. Then come `-r`/`--requirement` includes, which resolve against the including
 * file's directory. Groups come from each file's own name. The walk ends on cycles, repeated
 * paths, missing or unreadable files and a depth bound. Each test builds contents, lists the root
 * paths to start from, and compares the rows it gets with the ones expected.
 */
#include <gtest/gtest.h>

#include "ecosystems/python/manifest.h"
#include "ecosystems/python/manifest_other.h"
#include "support/memory_files.h"

namespace tessan::ecosystems::python::manifest {
namespace {

// Keeps only the four fields these tests compare; the defaulted `==` and the stream operator let
// gtest compare whole vectors and print the rows that differ.
struct Row {
  std::string name, specifier, group, path;
  friend bool operator==(const Row&, const Row&) = default;
  friend std::ostream& operator<<(std::ostream& os, const Row& r) {
    return os << r.name << " " << r.specifier << " " << r.group << " " << r.path;
  }
};

// Runs the reader over `paths` in their given order, then copies each produced dependency into a
// `Row`, keeping the order the reader emitted them in.
std::vector<Row> read(const testing::Contents& contents, std::vector<std::string> paths) {
  const auto files = testing::memory_contents(contents);
  std::vector<model::DeclaredDep> deps;
  requirements_project_deps(*files, paths, deps);
  std::vector<Row> rows;
  for (const auto& d : deps) rows.push_back({d.name, d.specifier, d.group, d.source.path});
  return rows;
}

// Only four rows survive. Text after `#` preceded by a space or tab is dropped. The backslash
// joins `celery` with `[redis]>=5`, so the extra disappears and the specifier is `>=5`. The `-e`
// line with `#egg=mypkg` yields a bare name. Options, local paths, plain `#egg` fragments and URLs
// yield nothing.
TEST(RequirementFiles, LinesCommentsAndOptions) {
  const std::string text =
      "# a comment\n"
      "flask>=2 # web\n"
      "gunicorn>=21\t# after a tab too\n"
      "celery\\\n"
      "  [redis]>=5\r\n"
      "\n"
      "-e git+ssh://host/repo.git#egg=mypkg&subdirectory=x\n"
      "-e .\n"
      "--index-url https://example.com/simple\n"
      "-c constraints.txt\n"
      "--hash=sha256:abc\n"
      "-rbase.txt\n"
      "--requirement=base.txt\n"
      "-r\tbase.txt\n"
      "./local/pkg\n"
      "pkg#egg=x\n"
      "https://example.com/x.whl#egg=fromurl\n";
  const std::vector<Row> expected = {
      {"flask", ">=2", "project", "requirements.txt"},
      {"gunicorn", ">=21", "project", "requirements.txt"},
      {"celery", ">=5", "project", "requirements.txt"},
      {"mypkg", "", "project", "requirements.txt"},
  };
  // `base.txt` is readable, yet its line never shows up, so the attached, `=` and tab-separated
  // forms of `-r` above are not followed as includes.
  EXPECT_EQ(read({{"requirements.txt", text}, {"base.txt", "never-read\n"}}, {"requirements.txt"}), expected);
}

// `django` gets `project` because the group comes from `base.txt`'s own name, not the includer's.
// `-r ./../reqs/base.txt` from `shared/` normalises to the already-read `reqs/base.txt`, so
// `django` appears once. Rows follow a depth-first walk in line order.
TEST(RequirementFiles, IncludesResolveBesideTheIncludingFileWithTheirOwnGroup) {
  const testing::Contents contents = {
      {"reqs/requirements-dev.txt", "pytest\n-r base.txt\n--requirement ../shared/dev-requirements.txt\n"},
      {"reqs/base.txt", "django\n"},
      {"shared/dev-requirements.txt", "ruff\n-r ./../reqs/base.txt\n"},
  };
  const std::vector<Row> expected = {
      {"pytest", "", "group:reqs/requirements-dev.txt", "reqs/requirements-dev.txt"},
      {"django", "", "project", "reqs/base.txt"},
      {"ruff", "", "group:shared/dev-requirements.txt", "shared/dev-requirements.txt"},
  };
  EXPECT_EQ(read(contents, {"reqs/requirements-dev.txt"}), expected);
}

// A whole word such as dev, test, docs or LINT after `requirements` selects a `group:` label
// carrying the full path. Longer words like development or devtools fall back to `project`.
TEST(RequirementFiles, GroupFollowsTheWordsOfTheFileName) {
  const std::pair<const char*, const char*> cases[] = {
      {"requirements-dev.txt", "group:requirements-dev.txt"},
      {"requirements_test.txt", "group:requirements_test.txt"},
      {"requirements/docs.txt", "group:requirements/docs.txt"},
      {"requirements.LINT.txt", "group:requirements.LINT.txt"},
      {"requirements-development.txt", "project"},
      {"requirements-devtools.txt", "project"},
      {"dev/requirements.txt", "project"},  // only the file name counts
  };
  for (const auto& [path, group] : cases) {
    // Each file holds the single line `x`, so exactly one row must come back whatever its group.
    const auto rows = read({{path, "x\n"}}, {path});
    ASSERT_EQ(rows.size(), 1u) << path;
    EXPECT_EQ(rows[0].group, group) << path;
  }
}

// The mutual includes and the `./a.txt` spelling all normalise to files already read, so only one
// row per file comes back.
TEST(RequirementFiles, CyclesRepeatsAndDepthEndTheWalk) {
  // Mutual includes: each file read once, across all given paths too.
  EXPECT_EQ(read({{"a.txt", "a\n-r b.txt\n"}, {"b.txt", "b\n-r a.txt\n-r ./a.txt\n"}}, {"a.txt", "b.txt", "./a.txt"}),
            (std::vector<Row>{{"a", "", "project", "a.txt"}, {"b", "", "project", "b.txt"}}));

  // A chain of seven files: the seventh is beyond the depth bound.
  testing::Contents chain;
  // File `ri.txt` declares `pi` and includes `r(i+1).txt`, so `r0` through `r6` exist and `r6`
  // includes the absent `r7.txt`.
  for (int i = 0; i < 7; ++i) {
    chain["r" + std::to_string(i) + ".txt"] = "p" + std::to_string(i) + "\n-r r" + std::to_string(i + 1) + ".txt\n";
  }
  const auto rows = read(chain, {"r0.txt"});
  // Only `r0` to `r5` are read: six rows ending in `p5`, so `r6.txt`, though present, lies past
  // the bound.
  ASSERT_EQ(rows.size(), 6u);
  EXPECT_EQ(rows.back().name, "p5");

  // Missing and unreadable includes are skipped; the rest is still read.
  EXPECT_EQ(read({{"r.txt", "-r gone.txt\n-r bad.txt\nafter\n"}, {"bad.txt", std::nullopt}}, {"r.txt"}),
            (std::vector<Row>{{"after", "", "project", "r.txt"}}));
}

// 100000 one-line entries must all come back in file order; the last one checks that nothing is
// truncated or reordered.
TEST(RequirementFiles, LargeFile) {
  std::string text;
  for (int i = 0; i < 100000; ++i) text += "package" + std::to_string(i) + "==1.0\n";
  const auto rows = read({{"requirements.txt", text}}, {"requirements.txt"});
  ASSERT_EQ(rows.size(), 100000u);
  EXPECT_EQ(rows[99999].name, "package99999");
}

}  // namespace
}  // namespace tessan::ecosystems::python::manifest
