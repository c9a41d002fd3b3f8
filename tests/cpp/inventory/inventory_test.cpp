// The virtual file set of a caller's inventory: refusals, supplied ignore
// files, pruning, pending reads, request kinds and the request batch.
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "fileset/request_kind.h"
#include "fileset/virtual_files.h"

namespace tessan::fileset {
namespace {

// Builder for the six arguments of `virtual_files`. The per-file byte limit defaults to 2097152 (2
// MiB); the file-count and depth limits start unset.
struct Inventory {
  std::vector<InventoryEntry> files;
  ContentMap contents;
  std::vector<std::string> patterns;
  std::optional<uint64_t> max_files;
  uint64_t max_file_bytes = 2097152;
  std::optional<uint64_t> max_depth;

  // Appends one inventory entry: path, listed size (1 by default) and link flag. It returns
  // `*this`, so calls chain.
  Inventory& file(std::string path, uint64_t size = 1, bool link = false) {
    files.push_back({std::move(path), size, link});
    return *this;
  }
  // Sets or replaces the supplied content of a path. `std::nullopt` records content declared
  // unavailable, which the ignore-file tests turn into an issue.
  Inventory& with(std::string path, std::optional<std::string> bytes) {
    contents[std::move(path)] = std::move(bytes);
    return *this;
  }
  std::variant<std::unique_ptr<FileSet>, std::string> build() const {
    return virtual_files(files, contents, patterns, max_files, max_file_bytes, max_depth);
  }
  // A refusal is reported as a non-fatal failure first. `std::get` then throws on the string
  // alternative, so the test stops there with the refusal text already logged.
  std::unique_ptr<FileSet> set() const {
    auto built = build();
    if (auto* error = std::get_if<std::string>(&built)) ADD_FAILURE() << "refused: " << *error;
    return std::get<std::unique_ptr<FileSet>>(std::move(built));
  }
  // Returns the refusal text, or the marker `<accepted>` when a file set was built, so both
  // outcomes compare as strings.
  std::string refusal() const {
    auto built = build();
    if (auto* error = std::get_if<std::string>(&built)) return *error;
    return "<accepted>";
  }
};

std::vector<std::string> paths_of(const FileSet& fs) {
  std::vector<std::string> out;
  for (const auto& [path, size] : fs.files()) out.emplace_back(path);
  return out;
}

std::vector<std::string> request_paths(const std::vector<model::FileRequest>& requests) {
  std::vector<std::string> out;
  for (const auto& r : requests) out.push_back(r.path);
  return out;
}

// ---------------------------------------------------------------- refusals

struct RefusalCase {
  // Used as the test-name suffix by the instantiation below.
  const char* name;
  Inventory inventory;
  std::string expected;
};

std::vector<RefusalCase> refusal_cases() {
  const std::string bad = "file paths must be normalized repository-relative POSIX paths: ";
  // These cases pin the order of checks. Inventory entries come first, in list order, and the
  // first fault stops the check: the duplicate `a` is reported, not the later `/b`. Content keys
  // come next: `b//c` is reported although the unlisted `z` was added first. This is consistent
  // with keys being checked in sorted path order.
  std::vector<RefusalCase> cases = {
      {"empty", Inventory().file(""), bad + "\"\""},
      {"leading_slash", Inventory().file("/etc/passwd"), bad + "\"/etc/passwd\""},
      {"doubled_slash", Inventory().file("src//app.py"), bad + "\"src//app.py\""},
      {"trailing_slash", Inventory().file("src/"), bad + "\"src/\""},
      {"dot", Inventory().file("./app.py"), bad + "\"./app.py\""},
      {"dotdot", Inventory().file("a/../b"), bad + "\"a/../b\""},
      {"dot_alone", Inventory().file("."), bad + "\".\""},
      {"dotdot_last", Inventory().file("a/.."), bad + "\"a/..\""},
      {"backslash_quoted", Inventory().file("a\\b"), bad + "\"a\\\\b\""},
      {"quote_and_controls", Inventory().file("a\"\n\t\x01\x7f/"), bad + "\"a\\\"\\n\\t\\u{1}\\u{7f}/\""},
      {"nul", Inventory().file(std::string("a\0/", 3)), bad + "\"a\\0/\""},
      {"duplicate", Inventory().file("src/app.py").file("src/app.py"), "duplicate file inventory path: src/app.py"},
      {"duplicate_link", Inventory().file("a").file("a", 0, true), "duplicate file inventory path: a"},
      {"first_bad_entry_wins", Inventory().file("a").file("a").file("/b"), "duplicate file inventory path: a"},
      {"content_not_listed", Inventory().file("a").with("b", "x"), "content path is not present in the inventory: b"},
      {"content_key_invalid", Inventory().file("a").with("./a", "x"), bad + "\"./a\""},
      {"content_keys_in_path_order", Inventory().file("a").with("z", "x").with("b//c", "x"), bad + "\"b//c\""},
      {"inventory_before_contents", Inventory().file("/a").with("b", "x"), bad + "\"/a\""},
  };
  // The one content entry is cleared again, so no content path can be refused and only the
  // patterns are left to decide.
  auto pattern_case = [](const char* name, std::vector<std::string> patterns, std::string expected) {
    Inventory inv;
    inv.file("a").with("b", std::nullopt);  // contents are checked before patterns
    inv.contents.clear();
    inv.patterns = std::move(patterns);
    return RefusalCase{name, inv, std::move(expected)};
  };
  // Patterns that are not normalized relative paths get the short form with no quotes. Syntax
  // errors below get the quoted form with a reason.
  cases.push_back(pattern_case("pattern_empty", {""}, "invalid script pattern: "));
  cases.push_back(pattern_case("pattern_absolute", {"/abs"}, "invalid script pattern: /abs"));
  cases.push_back(pattern_case("pattern_backslash", {"a\\b"}, "invalid script pattern: a\\b"));
  cases.push_back(pattern_case("pattern_dotdot", {"a/../b"}, "invalid script pattern: a/../b"));
  cases.push_back(pattern_case("pattern_dot", {"./a"}, "invalid script pattern: ./a"));
  // The first pattern is valid. One bad pattern still refuses the whole list.
  cases.push_back(pattern_case("pattern_unclosed_class", {"ok/*.py", "src/[ab"},
                               "invalid script pattern \"src/[ab\": unclosed character class; missing ']'"));
  cases.push_back(pattern_case("pattern_bad_range", {"[z-a].py"}, "invalid script pattern \"[z-a].py\": invalid range; 'z' > 'a'"));
  cases.push_back(pattern_case("pattern_nested_group", {"{a,{b}}"},
                               "invalid script pattern \"{a,{b}}\": nested alternate groups are not allowed"));
  // The inventory holds both an unlisted content key and an absolute pattern. The content refusal
  // is the one reported.
  Inventory order;
  order.file("a").with("nope", "x");
  order.patterns = {"/abs"};
  cases.push_back({"contents_before_patterns", order, "content path is not present in the inventory: nope"});
  return cases;
}

class Refusals : public testing::TestWithParam<RefusalCase> {};
TEST_P(Refusals, GiveTheExactText) { EXPECT_EQ(GetParam().inventory.refusal(), GetParam().expected); }
INSTANTIATE_TEST_SUITE_P(VirtualFiles, Refusals, testing::ValuesIn(refusal_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Only `.` and `..` are rejected as components. The expected list is in byte order: `...` before
// `.../z` (a prefix comes first), then `.x/..y` (`.` sorts before `x`), then `a./b..`.
TEST(VirtualFiles, NamesMadeOfDotsAreOrdinaryComponents) {
  Inventory inv;
  for (const char* p : {"...", ".x/..y", "a./b..", ".../z"}) inv.file(p);
  EXPECT_EQ(paths_of(*inv.set()), (std::vector<std::string>{"...", ".../z", ".x/..y", "a./b.."}));
}

// `src//x.py` would be refused as an inventory path but is accepted as a pattern. Listing `*.py`
// twice is not refused either.
TEST(VirtualFiles, EmptyComponentsAreAllowedInPatternsAndDuplicatePatternsSkipped) {
  Inventory inv;
  inv.file("a");
  inv.patterns = {"src//x.py", "*.py", "*.py"};
  EXPECT_EQ(inv.refusal(), "<accepted>");
}

// The link is listed with size 4 and has supplied content. It is still absent from the files,
// reads as nothing, and is never requested.
TEST(VirtualFiles, SymbolicLinksNeverBecomeFilesAndTheirContentsAreDropped) {
  const auto fs = Inventory().file("link.py", 4, true).with("link.py", "x=1\n").file("pyproject.toml").set();
  EXPECT_EQ(paths_of(*fs), std::vector<std::string>{"pyproject.toml"});
  EXPECT_EQ(fs->read_str("link.py"), std::nullopt);
  EXPECT_TRUE(fs->requests().empty());
}

// ------------------------------------------------------------ request kinds

TEST(RequestKind, FirstMatchingRowWins) {
  struct Row {
    const char* path;
    const char* reason;
    uint32_t priority;
  };
  // Rows of note. `setup.py` is a manifest, not a script hint. A `.txt` file inside a
  // `requirements` directory below another directory is a manifest, but `requirements/base.txt` at
  // the root is configuration. `x.PY` is not taken as a script, so extension matching is
  // case-sensitive. Priority runs from 0 for ignore rules to 40 for script hints.
  const Row rows[] = {
      {"pyproject.toml", "application manifest", 10},
      {"web/package.json", "application manifest", 10},
      {"Pipfile", "application manifest", 10},
      {"setup.py", "application manifest", 10},  // a script, but a manifest first
      {"setup.cfg", "application manifest", 10},
      {"pnpm-workspace.yaml", "application manifest", 10},
      {"requirements.txt", "application manifest", 10},
      {"requirements-dev.txt", "application manifest", 10},
      {"services/requirements/base.txt", "application manifest", 10},
      {"a/requirements/.txt", "application manifest", 10},
      {"a/requirements/txt", "application configuration", 30},
      {"requirements/base.txt", "application configuration", 30},
      {"requirements.in", "application configuration", 30},
      {".gitignore", "ignore rules", 0},
      {"web/.gitignore", "ignore rules", 0},
      {".python-version", "runtime metadata", 20},
      {".nvmrc", "runtime metadata", 20},
      {"web/.node-version", "runtime metadata", 20},
      {".tool-versions", "runtime metadata", 20},
      {"app/main.py", "script discovery hint", 40},
      {"manage.py", "script discovery hint", 40},
      {"vite.config.ts", "script discovery hint", 40},
      {"x.mts", "script discovery hint", 40},
      {"x.PY", "application configuration", 30},
      {"py", "script discovery hint", 40},  // no dot: the whole path is the extension
      {"tsconfig.json", "application configuration", 30},
      {"Pipfile.lock", "application configuration", 30},
  };
  // Each row is checked on both fields, with its path in the failure message.
  for (const Row& r : rows) {
    const RequestKind k = request_kind(r.path);
    EXPECT_EQ(k.reason, r.reason) << r.path;
    EXPECT_EQ(k.priority, r.priority) << r.path;
  }
}

// --------------------------------------------------------- supplied ignores

TEST(SuppliedIgnores, MissingGitignoreIsTheOnlyRequestAndAppliesOnceSupplied) {
  Inventory inv;
  inv.file(".gitignore").file("pyproject.toml").file("dist/app.js").file("logs/a.log").file("node_modules/x/.gitignore");
  auto fs = inv.set();
  EXPECT_TRUE(fs->has_ignore_requests());
  const auto requests = fs->requests();
  ASSERT_EQ(requests.size(), 2u);  // inside pruned directories too
  EXPECT_EQ(requests[0].path, ".gitignore");
  EXPECT_EQ(requests[0].reason, "ignore rules");
  EXPECT_EQ(requests[0].priority, 0u);
  EXPECT_EQ(requests[1].path, "node_modules/x/.gitignore");

  // Once both files are supplied, the root rules drop `dist/` and `*.log`. `node_modules` stays
  // pruned, so only `.gitignore` and `pyproject.toml` remain.
  inv.with(".gitignore", "dist/\n*.log\n").with("node_modules/x/.gitignore", "");
  fs = inv.set();
  EXPECT_FALSE(fs->has_ignore_requests());
  EXPECT_EQ(paths_of(*fs), (std::vector<std::string>{".gitignore", "pyproject.toml"}));
  // An ignored file reads as nothing and is not pending, so it is never requested.
  EXPECT_EQ(fs->read_str("dist/app.js"), std::nullopt);
  EXPECT_FALSE(fs->is_pending("dist/app.js"));
  EXPECT_TRUE(fs->requests().empty());
}

TEST(SuppliedIgnores, DeeperFilesDecideAfterShallowerOnes) {
  Inventory inv;
  inv.file(".gitignore").file("web/.gitignore").file("web/keep.log").file("web/other.log").file("a.log");
  // The root ignores every `.log` file, and `web/.gitignore` re-includes `keep.log` beneath `web`
  // only. So `a.log` and `web/other.log` stay ignored.
  inv.with(".gitignore", "*.log\n").with("web/.gitignore", "!keep.log\n");
  EXPECT_EQ(paths_of(*inv.set()), (std::vector<std::string>{".gitignore", "web/.gitignore", "web/keep.log"}));
}

TEST(SuppliedIgnores, UnusableFilesBecomeIssuesAndLeaveTheirPathsVisible) {
  struct Case {
    const char* name;
    std::optional<std::string> bytes;
    uint64_t size;
    std::vector<std::string> issues;
  };
  const std::string lfs = "version https://git-lfs.github.com/spec/v1\noid sha256:abc\nsize 12\n";
  // A listed size of 5000 is refused even though the supplied text is short. Supplied text of 4000
  // bytes is refused even though the listed size is 5. The limit is the 3000-byte `max_file_bytes`
  // set below.
  const Case cases[] = {
      {"lfs_pointer", lfs, lfs.size(), {"Git LFS pointer does not contain the file content"}},
      {"unavailable", std::nullopt, 5, {"ignore file was declared unavailable"}},
      {"listed_too_large", std::string("*.log\n"), 5000, {"ignore file is larger than 3000 bytes"}},
      {"supplied_too_large", std::string(4000, '#'), 5, {"ignore file is larger than 3000 bytes"}},
  };
  for (const Case& c : cases) {
    Inventory inv;
    inv.max_file_bytes = 3000;
    // The only other file, `a.log`, shows whether any rule took effect.
    inv.file(".gitignore", c.size).file("a.log").with(".gitignore", c.bytes);
    const auto fs = inv.set();
    std::vector<std::string> messages;
    for (const auto& issue : fs->issues()) {
      EXPECT_EQ(issue.path, ".gitignore");
      messages.push_back(issue.message);
    }
    EXPECT_EQ(messages, c.issues) << c.name;
    EXPECT_TRUE(fs->incomplete()) << c.name;
    // Because the unusable file's rules are not applied, `a.log` stays visible, and the file is
    // not asked for again.
    EXPECT_TRUE(fs->contains("a.log")) << c.name;
    EXPECT_FALSE(fs->has_ignore_requests()) << c.name;
  }
}

// As git and the disk walk: bytes that are not UTF-8 and lines that are no
// valid pattern leave the other lines in force, without an issue.
TEST(SuppliedIgnores, RejectedLinesAndForeignBytesLeaveTheOthersInForceSilently) {
  Inventory inv;
  inv.file(".gitignore").file("a.log").file("b.tmp").file("c.py");
  // Four kinds of line. `*.log` ends in `\r\n` and still ignores `a.log`. `[abc` is no valid
  // pattern. The third line is not UTF-8. `*.tmp` has no final newline and still ignores `b.tmp`.
  inv.with(".gitignore", "*.log\r\n[abc\n\xff\xfe\n*.tmp");
  const auto fs = inv.set();
  EXPECT_TRUE(fs->issues().empty());
  EXPECT_FALSE(fs->incomplete());
  EXPECT_EQ(paths_of(*fs), (std::vector<std::string>{".gitignore", "c.py"}));
}

TEST(SuppliedIgnores, DeeperThanMaxDepthAreNeitherRequestedNorApplied) {
  Inventory inv;
  // With a depth limit of 1, `a/.gitignore` and `a/x.py` are kept. Everything under `a/b` is
  // dropped: the ignore file there is neither requested nor applied, and `a/b/y.py` is gone too.
  inv.max_depth = 1;
  inv.file("a/b/.gitignore").file("a/.gitignore").file("a/x.py").file("a/b/y.py");
  const auto fs = inv.set();
  EXPECT_EQ(request_paths(fs->requests()), std::vector<std::string>{"a/.gitignore"});
  EXPECT_EQ(paths_of(*fs), (std::vector<std::string>{"a/.gitignore", "a/x.py"}));
}

// ------------------------------------------------------------------ pruning

TEST(VirtualFiles, PrunesDirectoriesByNameAndMarkers) {
  // The expected list shows what is pruned. `venv`, `.venv`, `pkg.egg-info` and `node_modules` go.
  // `build` goes beside `PKG-INFO`, and `env` goes beside `bin/activate`. `src/env`, with no such
  // file, stays, and so does `Venv`, so name matching is case-sensitive. `m/build` is pruned with
  // its whole subtree, while `k/zz` beside the pruned `k/venv` stays.
  Inventory inv;
  for (const char* p : {"venv/lib/a.py", ".venv/x", "pkg.egg-info/PKG-INFO", "a/node_modules/b/package.json",
                        "build/PKG-INFO", "build/x.py", "dist/main.py", "env/bin/activate", "env/y.py",
                        "src/env/z.py", ".github/workflows/ci.yml", "Venv/ok.py",
                        // Directories that extend the one before: pruning
                        // holds below a pruned one and not beside it.
                        "k/a.py", "k/venv/b.py", "k/venv/deep/c.py", "k/zz/d.py", "m/x.py", "m/build/PKG-INFO",
                        "m/build/sub/y.py"}) {
    inv.file(p);
  }
  // Because the link is not counted as a marker, `dist` is not pruned and `dist/main.py` stays.
  inv.file("dist/pyvenv.cfg", 1, /*link=*/true);  // links are no markers
  EXPECT_EQ(paths_of(*inv.set()), (std::vector<std::string>{".github/workflows/ci.yml", "Venv/ok.py", "dist/main.py",
                                                             "k/a.py", "k/zz/d.py", "m/x.py", "src/env/z.py"}));
}

// ------------------------------------------------------------ pending reads

TEST(PendingReads, ManifestsAreRequestedScriptsOnlyWhenAsked) {
  Inventory inv;
  inv.file("pyproject.toml").file("app/main.py").file("manage.py").file("setup.py").file("vite.config.ts");
  inv.file("src/api.py").file("README.md");
  inv.patterns = {"API.py"};
  const auto fs = inv.set();
  // Nothing is supplied, so every read returns nothing. What differs is whether the read left the
  // path pending.
  for (const char* p : {"pyproject.toml", "app/main.py", "manage.py", "setup.py", "vite.config.ts", "src/api.py"}) {
    EXPECT_EQ(fs->read_str(p), std::nullopt);
  }
  EXPECT_TRUE(fs->is_pending("pyproject.toml"));
  // Before discovery is on, script reads are not pending, but a manifest read is.
  EXPECT_FALSE(fs->is_pending("app/main.py"));
  EXPECT_FALSE(fs->is_pending("src/api.py"));
  fs->allow_script("app/main.py");
  fs->enable_script_discovery();
  // Reads are what mark paths pending, so their results are ignored. Reading an unlisted path
  // neither becomes pending nor makes the set incomplete.
  fs->read_str("app/main.py");
  fs->read_str("src/api.py");
  fs->read_str("not/listed.toml");
  EXPECT_FALSE(fs->incomplete());
  EXPECT_TRUE(fs->is_pending("app/main.py"));
  EXPECT_TRUE(fs->is_pending("src/api.py"));
  EXPECT_FALSE(fs->is_pending("not/listed.toml"));
  // `setup.py` and `pyproject.toml` share the manifest class at priority 10. `app/main.py` and
  // `src/api.py` are pending at 40.
  const auto batch = fs->requests();
  // Only the most urgent class: the scripts wait for a later call.
  EXPECT_EQ(request_paths(batch), (std::vector<std::string>{"pyproject.toml", "setup.py"}));
  EXPECT_EQ(batch[0].reason, "application manifest");
}

TEST(PendingReads, SuppliedUnavailableOversizedAndUndecodableContents) {
  Inventory inv;
  // The limit is 10 bytes. `big.toml` is listed at 11. `lied.toml` is listed at 1 but supplied 11
  // bytes. `bin.toml` holds a lone `0xC3` lead byte, which is not valid UTF-8. `gone.toml` is
  // declared unavailable.
  inv.max_file_bytes = 10;
  inv.file("ok.toml").with("ok.toml", "a = 1\n");
  inv.file("gone.toml").with("gone.toml", std::nullopt);
  inv.file("big.toml", 11).with("big.toml", "a");
  inv.file("lied.toml", 1).with("lied.toml", std::string(11, 'a'));
  inv.file("bin.toml").with("bin.toml", "\xc3");
  const auto fs = inv.set();
  EXPECT_EQ(fs->read_str("ok.toml"), "a = 1\n");
  EXPECT_FALSE(fs->incomplete());
  for (const char* p : {"gone.toml", "big.toml", "lied.toml", "bin.toml"}) {
    // A fresh set per path shows that each failure on its own makes the set incomplete. A good
    // read of `ok.toml` left it complete.
    const auto again = inv.set();
    EXPECT_EQ(again->read_str(p), std::nullopt) << p;
    EXPECT_TRUE(again->incomplete()) << p;
    EXPECT_FALSE(again->is_pending(p)) << p;
  }
}

TEST(HintedScripts, GroupedByPatternBelowTheDirectoryOnceDiscoveryIsOn) {
  Inventory inv;
  for (const char* p : {"src/main.py", "src/app.py", "src/pkg/app.py", "src/Main.PY", "other/main.py", "src/app.txt"}) {
    inv.file(p);
  }
  inv.patterns = {"src/*.py", "Main.py"};
  const auto fs = inv.set();
  EXPECT_TRUE(fs->hinted_scripts("src").empty());
  fs->enable_script_discovery();
  EXPECT_EQ(fs->hinted_scripts("src"), (std::vector<std::string>{"src/app.py", "src/main.py"}));
  EXPECT_EQ(fs->hinted_scripts(""), (std::vector<std::string>{"src/app.py", "src/main.py", "other/main.py"}));
  EXPECT_EQ(fs->hinted_scripts("."), fs->hinted_scripts(""));
}

// ------------------------------------------------------------ request batch

TEST(RequestBatch, OneClassSizedByBytesAndFilesWithinMaxFilesBudget) {
  // Reads every visible file, so every one of them that can be requested becomes pending.
  auto read_all = [](const FileSet& fs) {
    for (const auto& [path, size] : fs.files()) fs.read_str(path);
  };
  {
    // Only the most urgent class is asked for, all of it when it is small.
    Inventory inv;
    // Numbering from 100 keeps string order equal to numeric order, so `p100` to `p169` come out
    // first to last. The single configuration file `a/tsconfig.json` waits for a later batch.
    for (int i = 0; i < 70; ++i) inv.file("p" + std::to_string(100 + i) + "/package.json");
    inv.file("a/tsconfig.json");
    const auto fs = inv.set();
    read_all(*fs);
    const auto batch = fs->requests();
    ASSERT_EQ(batch.size(), 70u);
    EXPECT_EQ(batch.front().path, "p100/package.json");
    EXPECT_EQ(batch.back().path, "p169/package.json");
  }
  {
    // Three MiB files: two fit in eight MiB, the third waits.
    Inventory inv;
    // The limit is raised to 4 MiB so the 3 MiB files are not refused as oversized. Two of them
    // make 6 MiB, which fits in 8 MiB. A third would make 9 MiB.
    inv.max_file_bytes = 4 * 1024 * 1024;
    for (int i = 0; i < 3; ++i) inv.file("s" + std::to_string(10 + i) + ".config.js", 3 * 1024 * 1024);
    const auto fs = inv.set();
    read_all(*fs);
    EXPECT_EQ(fs->requests().size(), 2u);
  }
  struct Budget {
    uint64_t max_files;
    int supplied;
    size_t expected;
    bool incomplete;
  };
  // There are 10 manifests and a budget of 5, and supplied contents count against it. With 5
  // supplied, the budget is spent: no request, and the set is incomplete. With 3 supplied, the 2
  // left are requested, and the set is not incomplete. With 6 supplied, the budget is already
  // exceeded: no request, and incomplete.
  for (const Budget b : {Budget{5, 5, 0, true}, Budget{5, 3, 2, false}, Budget{5, 6, 0, true}}) {
    Inventory inv;
    inv.max_files = b.max_files;
    for (int i = 0; i < 10; ++i) inv.file("d" + std::to_string(i) + "/pyproject.toml");
    // The first `supplied` manifests get empty text, which still counts as supplied.
    for (int i = 0; i < b.supplied; ++i) inv.with("d" + std::to_string(i) + "/pyproject.toml", "");
    const auto fs = inv.set();
    read_all(*fs);
    EXPECT_EQ(fs->requests().size(), b.expected) << b.max_files << "/" << b.supplied;
    EXPECT_EQ(fs->incomplete(), b.incomplete) << b.max_files << "/" << b.supplied;
  }
}

TEST(RequestBatch, SuppliedCountOnlyIncludesContentsWithinMaxDepth) {
  Inventory inv;
  inv.max_files = 2;
  inv.max_depth = 0;
  // Both contents lie below directories, past the depth limit of 0. They are not counted, so the
  // budget of 2 stays free for the two root manifests.
  inv.file("a/b/c.txt").with("a/b/c.txt", "x").file("d/e.txt").with("d/e.txt", std::nullopt);
  inv.file("pyproject.toml").file("package.json");
  const auto fs = inv.set();
  fs->read_str("pyproject.toml");
  fs->read_str("package.json");
  EXPECT_EQ(fs->requests().size(), 2u);
}

}  // namespace
}  // namespace tessan::fileset
