/*
 * Tests runtime version pin lookup. `ancestors_inclusive` lists a directory and its parents.
 * `version_values` splits pin file text into words. `python_version_pins` and `node_version_pins`
 * search from a directory up to the root for the nearest pin files. A table of cases fixes which
 * file wins, which one hides the root, and how `.tool-versions` lines are read. A `PinIndex` that
 * caches across questions must then give the same answers as fresh one-off lookups for every
 * directory and question order. It must also leave the same files pending as those lookups.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <set>
#include <utility>

#include "ecosystems/runtime/runtime_pins.h"
#include "fileset/paths.h"
#include "support/memory_files.h"

namespace tessan::ecosystems::runtime {
namespace {

using Pins = std::vector<std::pair<std::string, std::string>>;

// Reduces pins to (source, value) pairs so whole results can be compared and printed.
Pins pairs(const std::vector<RuntimePin>& pins) {
  Pins out;
  for (const auto& p : pins) out.emplace_back(p.source, p.value);
  return out;
}

// Nearest first: `a/b/c`, `a/b`, `a`, then the empty string for the root; both `""` and `.` yield
// only the root.
TEST(AncestorsInclusive, NearestFirstEndingAtTheRoot) {
  EXPECT_EQ(ancestors_inclusive("a/b/c"), (std::vector<std::string_view>{"a/b/c", "a/b", "a", ""}));
  EXPECT_EQ(ancestors_inclusive(""), std::vector<std::string_view>{""});
  EXPECT_EQ(ancestors_inclusive("."), std::vector<std::string_view>{""});
}

// Words split on spaces, tabs and line ends including `\r`. Everything from `#` on is dropped, so
// the `#3.9` line contributes nothing and `3.10 # legacy` gives just `3.10`.
TEST(VersionValues, WordsOfEveryLineBeforeComments) {
  EXPECT_EQ(version_values("3.12 3.11\n3.10 # legacy\r\n\n#3.9\n  pypy3.10\t"),
            (std::vector<std::string>{"3.12", "3.11", "3.10", "pypy3.10"}));
}

// One scenario: the files present, the directory asked about, and the expected Python and Node pin
// pairs.
struct PinCase {
  const char* name;
  testing::Contents files;
  const char* dir;
  Pins python;
  Pins node;
};

// From the expectations: an empty or unreadable nearest `.python-version` stops the search with no
// pins. In `.tool-versions`, only a lowercase `python` line counts for Python, and `nodejs` or
// `node` for Node. Results are ordered by source, then value. Each Node file kind is searched on
// its own, so three sources can answer together.
TEST(VersionPins, Table) {
  const PinCase cases[] = {
      {"root pin applies below", {{".python-version", "3.12\n"}}, "services/api", {{".python-version", "3.12"}}, {}},
      {"nearest pin wins",
       {{".python-version", "3.12"}, {"services/api/.python-version", "3.11"}},
       "services/api",
       {{"services/api/.python-version", "3.11"}},
       {}},
      {"empty nearest file hides the root",
       {{".python-version", "3.12"}, {"svc/.python-version", "\n"}},
       "svc",
       {},
       {}},
      {"unreadable nearest file hides the root",
       {{".python-version", "3.12"}, {"svc/.python-version", std::nullopt}},
       "svc",
       {},
       {}},
      {"tool-versions",
       {{".tool-versions", "nodejs 20.11.1\npython 3.12.1 3.11.7 # two\nPython 3.9\n"}},
       ".",
       {{".tool-versions", "3.11.7"}, {".tool-versions", "3.12.1"}},
       {{".tool-versions", "20.11.1"}}},
      {"tool-versions without the tool does not hide the root",
       {{".tool-versions", "python 3.12"}, {"svc/.tool-versions", "ruby 3.3\n"}},
       "svc",
       {{".tool-versions", "3.12"}},
       {}},
      {"tool line without a value ends the search",
       {{".tool-versions", "python 3.12"}, {"svc/.tool-versions", "python\n"}},
       "svc",
       {},
       {}},
      {"node files are searched independently",
       {{"web/.nvmrc", "v20\n"}, {".node-version", "20.11.1"}, {".tool-versions", "node lts"}},
       "web",
       {},
       {{".node-version", "20.11.1"}, {".tool-versions", "lts"}, {"web/.nvmrc", "v20"}}},
      {"same value from two sources stays twice; repeats collapse",
       {{".python-version", "3.12 3.12"}, {".tool-versions", "python 3.12"}},
       "",
       {{".python-version", "3.12"}, {".tool-versions", "3.12"}},
       {}},
  };
  // Both lookups run on every case, so a Python-only tree must also give an empty Node answer, and
  // the reverse.
  for (const auto& c : cases) {
    const auto files = testing::memory_contents(c.files);
    EXPECT_EQ(pairs(python_version_pins(*files, c.dir)), c.python) << c.name;
    EXPECT_EQ(pairs(node_version_pins(*files, c.dir)), c.node) << c.name;
  }
}

// Every directory of the listed paths, "." for the root, and a directory
// below each that holds nothing.
std::vector<std::string> dirs_of(const std::vector<testing::MemoryFile>& tree) {
  // Starting with both `""` and `.` checks the two spellings of the root; the set makes the list
  // sorted and unique, so the reversed copy later is its exact reverse.
  std::set<std::string> dirs{"", "."};
  for (const auto& file : tree) {
    // Every ancestor of each file's directory is added, down to the root `""`.
    for (std::string_view dir : ancestors_inclusive(fileset::split_dir_name(file.path).dir)) {
      dirs.emplace(dir);
      // At the root the empty directory joins as plain `new`, not `/new`.
      dirs.insert(dir.empty() ? "new" : std::string(dir) + "/new");
    }
  }
  return {dirs.begin(), dirs.end()};
}

struct TreeCase {
  const char* name;
  std::vector<testing::MemoryFile> tree;  // a file without content is still to be sent
};

// One index answers for every directory of a tree, and remembers what each
// directory and each .tool-versions settled: whatever the order of the
// questions, its answers and the files it asks a caller for must be those
// of one lookup per directory. Asking only the deepest directories shows a
// file read that no answer needed.
TEST(PinIndex, AgreesWithOneLookupPerDirectory) {
  // The UTF-8 byte-order mark, prepended in the byte-order case so pin files that start with it
  // are read the same by both paths.
  const std::string bom = "\xEF\xBB\xBF";
  const TreeCase cases[] = {
      {"pins at the root only",
       {{".python-version", "3.12\n"}, {".nvmrc", "20\n"}, {".tool-versions", "nodejs 20.1\n"}, {"a/b/c/x.txt", ""}}},
      {"pins in the middle",
       {{".python-version", "3.11"},
        {"a/.python-version", "3.12"},
        {"a/b/.node-version", "20.1"},
        {"a/b/c/.python-version", "\n"},
        {"a/b/c/d/e/x.txt", ""},
        {"z/.nvmrc", "18"}}},
      {"byte-order marks",
       {{".nvmrc", "v18\n"}, {"web/.nvmrc", bom + "v20.11.1\r\n"}, {"web/app/.tool-versions", bom + "nodejs 21\n"},
        {"web/app/src/x.ts", ""}}},
      {"several tools in .tool-versions",
       {{".tool-versions", "nodejs 20\npython 3.12 3.11\nruby 3.3\n"},
        {"svc/.tool-versions", "ruby 3.2\n# python 3.9\n"},
        {"svc/api/.tool-versions", "node 18 # pinned\n"},
        {"svc/api/deep/.tool-versions", std::nullopt, true},
        {"svc/api/deep/er/x.py", ""},
        {"other/.tool-versions", "Python 3.8\npython\n"},
        {"other/one/.tool-versions", "ruby 1\n"}}},
      {"files still to be sent",
       {{".tool-versions", "python 3.12\nnode 20\n"},
        {"a/.tool-versions"},
        {"a/b/.tool-versions", "ruby 3\n"},
        {"a/b/.nvmrc"},
        {"a/b/c/.python-version", std::nullopt, true},
        {"a/b/c/d/x.py", ""},
        {"q/.node-version"},
        {"q/.tool-versions"},
        {"q/r/.tool-versions", "python 3\nnode 1\n"},
        {"q/r/.python-version", "3.13"},
        {"q/.python-version"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string> dirs = dirs_of(c.tree);
    // Below each directory that has no subdirectory.
    std::vector<std::string> deepest;
    // A file's directory is a leaf when no listed path lies two or more levels under it. Example:
    // in the first case, `a/b/c` is a leaf, but the root is not, because `a/b/c/x.txt` sits below
    // it.
    for (const auto& file : c.tree) {
      const std::string dir(fileset::split_dir_name(file.path).dir);
      const std::string prefix = dir.empty() ? "" : dir + "/";
      const bool leaf = std::none_of(c.tree.begin(), c.tree.end(), [&](const testing::MemoryFile& other) {
        return other.path.starts_with(prefix) && other.path.find('/', prefix.size()) != std::string::npos;
      });
      // The question asks about a directory below the leaf that holds no files, so every ancestor
      // pin must be found by the walk upward.
      if (leaf) deepest.push_back(fileset::path_in(dir, "new"));
    }
    const std::vector<std::string> reversed(dirs.rbegin(), dirs.rend());
    // Three question orders: sorted, reversed, and deepest-only. The last one asks nothing about
    // intermediate directories, so any file the index reads for them would show up as a pending
    // difference.
    for (const std::vector<std::string>* order : {&dirs, &reversed, &std::as_const(deepest)}) {
      // Fresh, separate file sets for each order and each side, so one side's reads cannot change
      // what the other side sees as pending.
      const auto one_off_files = testing::memory_files(c.tree);
      const auto index_files = testing::memory_files(c.tree);
      // The index lives across all questions in the order, so later answers may reuse what earlier
      // ones settled and must still match.
      PinIndex index(*index_files);
      for (const std::string& dir : *order) {
        SCOPED_TRACE(dir);
        EXPECT_EQ(pairs(index.python_version_pins(dir)), pairs(python_version_pins(*one_off_files, dir)));
        EXPECT_EQ(pairs(index.node_version_pins(dir)), pairs(node_version_pins(*one_off_files, dir)));
      }
      // After all questions, each file must be left pending exactly when the one-off lookups left
      // it pending, so the index asks for no more and no fewer files.
      for (const auto& file : c.tree) {
        EXPECT_EQ(index_files->is_pending(file.path), one_off_files->is_pending(file.path)) << file.path;
      }
    }
  }
}

}  // namespace
}  // namespace tessan::ecosystems::runtime
