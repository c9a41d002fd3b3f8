/*
 * Tests FileSet reads and listings. A disk set built by `walk_fs` or `FileSet::disk` reads only
 * listed paths, up to `kMaxDiskReadBytes`, as unchanged UTF-8 text. It refuses special files and
 * links swapped in after listing, and follows a link only if it stays inside the root. When a
 * listed file cannot be read, the set is marked incomplete. The listing queries `under`,
 * `dirs_with` and `dirs_with_each` work from the path list alone. A virtual set sends reads
 * through a VirtualSource, applies the same size and encoding checks, and records reads whose
 * bytes have not been supplied yet.
 */
#include "fileset/file_set.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "fileset/virtual_source.h"
#include "fileset/walk.h"
#include "support/temp_tree.h"

namespace tessan::fileset {
namespace {

using testing::TempTree;

// Text shaped like a large-file pointer: the read table expects the whole text refused, while its
// first 41 bytes read as ordinary text.
const std::string kLfs = "version https://git-lfs.github.com/spec/v1\noid sha256:0123\nsize 99\n";

// A disk set over the given listing; the default root does not exist, so the listing queries below
// can only use the path list.
std::unique_ptr<FileSet> listing(const FileMap& files, const std::string& root = "/nonexistent") {
  return FileSet::disk(root, files, {}, false, false);
}

// ---- reads from disk --------------------------------------------------

struct ReadCase {
  std::string name;
  std::string content;
  // Whether `read_str` is expected to return text.
  bool readable;
};

// Lets gtest name each case by its `name` in failure output.
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class DiskReadTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(DiskReadTest, ReadsOnlyWhatCanBeDelivered) {
  const ReadCase& c = GetParam();
  TempTree tree;
  tree.write("f", c.content);
  const auto set = walk_fs(tree.path(), std::nullopt, false, {}, std::nullopt);
  // The walk lists the file with its byte count, and the read is compared against it.
  ASSERT_EQ(set->files().find("f")->second, c.content.size());
  const auto text = set->read_str("f");
  EXPECT_EQ(text.has_value(), c.readable);
  if (c.readable) {
    EXPECT_EQ(*text, c.content);  // unchanged: no newline conversion, BOM kept
  }
  // A listed file that cannot be delivered marks the set incomplete; a readable one leaves it
  // complete.
  EXPECT_EQ(set->incomplete(), !c.readable);
}

// The size cases are exactly `kMaxDiskReadBytes`, which reads, and one byte more, which fails. A
// BOM and CRLF come back untouched. An empty file reads as an empty string. The non-UTF-8 case is
// refused.
INSTANTIATE_TEST_SUITE_P(
    Table, DiskReadTest,
    ::testing::Values(ReadCase{"exactly_the_bound", std::string(kMaxDiskReadBytes, 'a'), true},
                      ReadCase{"one_byte_over", std::string(kMaxDiskReadBytes + 1, 'a'), false},
                      ReadCase{"three_mib", std::string(3 * 1024 * 1024, 'a'), false},
                      ReadCase{"bom_and_crlf", "\xEF\xBB\xBFx = 1\r\n", true},
                      ReadCase{"empty", "", true},
                      ReadCase{"lfs_pointer", kLfs, false},
                      ReadCase{"lfs_prefix_too_short", kLfs.substr(0, 41), true},
                      ReadCase{"not_utf8", "a\xff", false}),
    [](const auto& info) { return info.param.name; });

// The file exists on disk but is not listed: the read fails, and the set is not marked incomplete.
TEST(DiskRead, UnlistedPathHasNoSideEffect) {
  TempTree tree;
  tree.write("present.txt", "x");
  const auto set = listing({}, tree.path());
  EXPECT_FALSE(set->read_str("present.txt").has_value());
  EXPECT_FALSE(set->incomplete());
}

// A FIFO must fail the read at once instead of waiting for a writer.
TEST(DiskRead, SpecialFileDoesNotBlock) {
  TempTree tree;
  // A FIFO with no writer, listed with a made-up size of 10.
  ASSERT_EQ(::mkfifo(tree.path("pyproject.toml").c_str(), 0644), 0);
  const auto set = listing({{"pyproject.toml", 10}}, tree.path());
  EXPECT_FALSE(set->read_str("pyproject.toml").has_value());
  EXPECT_TRUE(set->incomplete());
  // The standalone bounded read refuses it too.
  EXPECT_FALSE(read_bounded_bytes(tree.path("pyproject.toml")).has_value());
}

// Files (or their directories) replaced by links after the walk.
TEST(DiskRead, LinksSwappedInAfterTheWalkAreNotFollowed) {
  TempTree tree;
  tree.write("outside/secret.txt", "secret");
  tree.write("repo/a.txt", "a");
  tree.write("repo/sub/b.txt", "b");
  // The walk lists a.txt and sub/b.txt while they are still plain files inside repo. Both are then
  // replaced by links that lead outside the tree.
  const auto set = walk_fs(tree.path("repo"), std::nullopt, false, {}, std::nullopt);
  std::filesystem::remove(tree.path("repo/a.txt"));
  tree.symlink("../outside/secret.txt", "repo/a.txt");
  std::filesystem::remove_all(tree.path("repo/sub"));
  tree.write("outside/sub/b.txt", "secret");
  tree.symlink("../outside/sub", "repo/sub");
  EXPECT_FALSE(set->read_str("a.txt").has_value());
  EXPECT_FALSE(set->read_str("sub/b.txt").has_value());
}

TEST(DiskRead, FollowedLinksMustStayInsideTheRoot) {
  TempTree tree;
  tree.write("outside/secret.txt", "secret");
  tree.write("repo/real.txt", "real");
  tree.symlink("real.txt", "repo/inside.txt");
  // Here the last argument is true. inside.txt, a link to a file in the root, reads through it.
  // escape.txt is listed before its link exists.
  const auto set = FileSet::disk(tree.path("repo"), {{"inside.txt", 4}, {"escape.txt", 6}}, {}, false, false, true);
  tree.symlink("../outside/secret.txt", "repo/escape.txt");
  EXPECT_EQ(set->read_str("inside.txt"), "real");
  EXPECT_FALSE(set->read_str("escape.txt").has_value());
}

// `read_bounded_bytes` follows a link by default, refuses it when the second argument is false,
// and fails on a missing path, a directory and content over the bound.
TEST(BoundedRead, ReadsAndRefuses) {
  TempTree tree;
  tree.write("small", "abc");
  tree.write("big", std::string(kMaxDiskReadBytes + 1, 'x'));
  tree.symlink("small", "link");
  EXPECT_EQ(read_bounded_bytes(tree.path("small")), "abc");
  EXPECT_FALSE(read_bounded_bytes(tree.path("big")).has_value());
  EXPECT_FALSE(read_bounded_bytes(tree.path("missing")).has_value());
  EXPECT_FALSE(read_bounded_bytes(tree.path()).has_value());  // a directory
  EXPECT_EQ(read_bounded_bytes(tree.path("link")), "abc");
  EXPECT_FALSE(read_bounded_bytes(tree.path("link"), false).has_value());
}

// ---- listings ----------------------------------------------------------

TEST(Listing, UnderIsAPrefixRangeOfWholeComponents) {
  const auto set = listing({{"src/a.py", 1}, {"src/pkg/b.py", 1}, {"srcx/c.py", 1}, {"src.py", 1}, {"z", 1}});
  // Whole components only: "srcx/c.py" and "src.py" share the letters but are not under "src". ""
  // covers every path, and "." matches none.
  EXPECT_EQ(set->under("src"), (std::vector<std::string_view>{"src/a.py", "src/pkg/b.py"}));
  EXPECT_EQ(set->under("").size(), 5u);
  EXPECT_TRUE(set->under(".").empty());
  EXPECT_TRUE(set->under("missing").empty());
}

TEST(Listing, DirsWithSortsAndNamesTheRootEmpty) {
  const auto set = listing({{"package.json", 1}, {"web/package.json", 1}, {"apps/api/package.json", 1},
                            {"apps/xpackage.json", 1}, {"apps/api/package.json5", 1}});
  // Only the exact file name counts, so "xpackage.json" and "package.json5" are left out. The root
  // is named "". The directories come back sorted.
  EXPECT_EQ(set->dirs_with("package.json"), (std::vector<std::string>{"", "apps/api", "web"}));
}

// Each name gets its own list, in the order the names were given. "c/setup.py" is a directory here
// and is reported for Pipfile. "pyproject.toml" is not listed anywhere, so its list is empty.
TEST(Listing, DirsWithEachKeepsTheNamesApart) {
  // "a-b/" sorts before "a/" among paths, after it among directories.
  const auto set = listing({{"a-b/setup.py", 1}, {"a/setup.py", 1}, {"a/my_setup.py", 1}, {"setup.py", 1},
                            {"b/Pipfile", 1}, {"b/Pipfile.lock", 1}, {"c/setup.py/Pipfile", 1}});
  EXPECT_EQ(set->dirs_with_each({"setup.py", "Pipfile", "pyproject.toml"}),
            (std::vector<std::vector<std::string>>{{"", "a", "a-b"}, {"b", "c/setup.py"}, {}}));
}

TEST(Listing, DiskSetHasNoRequestProtocol) {
  // A disk set ignores the script and request calls, and its read cap is the disk bound.
  const auto set = listing({{"a.py", 1}});
  set->allow_script("a.py");
  set->enable_script_discovery();
  EXPECT_FALSE(set->is_pending("a.py"));
  EXPECT_TRUE(set->hinted_scripts("").empty());
  EXPECT_FALSE(set->has_ignore_requests());
  EXPECT_TRUE(set->requests().empty());
  EXPECT_EQ(set->read_cap(), kMaxDiskReadBytes);
}

// ---- the virtual kind's common read path -------------------------------

class FakeSource : public VirtualSource {
 public:
  // No key means not supplied yet; a key holding nullopt means declared unavailable; a string
  // gives the bytes.
  std::map<std::string, std::optional<std::string>, std::less<>> contents;
  // Mutable because reads are recorded through const overrides.
  mutable std::vector<std::string> pending;
  // A cap of 8 bytes, so a listed size of 9 or nine supplied bytes both exceed it.
  uint64_t cap = 8;

  uint64_t max_file_bytes() const override { return cap; }
  Fetched fetch(std::string_view path) const override {
    const auto it = contents.find(path);
    // An empty result is what the "not supplied yet" case relies on.
    if (it == contents.end()) return {};
    if (!it->second) return {Supply::unavailable, {}};
    return {Supply::bytes, *it->second};
  }
  void record_pending_read(std::string_view path) const override { pending.emplace_back(path); }
  bool is_pending(std::string_view) const override { return false; }
  void allow_script(std::string) const override {}
  std::vector<std::string> hinted_scripts(const FileMap&, std::string_view) const override { return {}; }
  void enable_script_discovery() const override {}
  bool has_ignore_requests() const override { return false; }
  std::vector<model::FileRequest> requests(const FileSet&) const override { return {}; }
};

// One virtual read: the size in the listing, what the source holds, and the expected read result,
// incompleteness and pending record.
struct VirtualCase {
  std::string name;
  uint64_t listed_size;
  // The outer nullopt leaves no entry; an inner nullopt becomes `Supply::unavailable`.
  std::optional<std::optional<std::string>> content;  // no entry / unavailable / bytes
  bool readable;
  bool incomplete;
  bool pending;
};

void PrintTo(const VirtualCase& c, std::ostream* os) { *os << c.name; }

class VirtualReadTest : public ::testing::TestWithParam<VirtualCase> {};

TEST_P(VirtualReadTest, SharesTheChecksOfADiskRead) {
  const VirtualCase& c = GetParam();
  auto source = std::make_unique<FakeSource>();
  if (c.content) source->contents["f"] = *c.content;
  // A raw pointer kept before ownership moves into the set, so the pending reads can still be
  // checked.
  const FakeSource* fake = source.get();
  const auto set = FileSet::virtual_set({{"f", c.listed_size}}, {}, std::move(source), false);
  EXPECT_EQ(set->read_str("f").has_value(), c.readable);
  EXPECT_EQ(set->incomplete(), c.incomplete);
  EXPECT_EQ(fake->pending.size(), c.pending ? 1u : 0u);
  EXPECT_EQ(set->read_cap(), 8u);
  // An unlisted path never reaches the source: the pending count stays the same.
  EXPECT_FALSE(set->read_str("unlisted").has_value());
  EXPECT_EQ(fake->pending.size(), c.pending ? 1u : 0u);
}

// Only bytes not yet supplied leave the set complete and record a pending read. Unavailable,
// oversized or non-UTF-8 content marks the set incomplete without a request.
INSTANTIATE_TEST_SUITE_P(
    Table, VirtualReadTest,
    ::testing::Values(VirtualCase{"supplied", 3, std::optional<std::string>("abc"), true, false, false},
                      VirtualCase{"not_supplied_yet", 3, std::nullopt, false, false, true},
                      VirtualCase{"declared_unavailable", 3, std::optional<std::string>(), false, true, false},
                      VirtualCase{"listed_size_over_cap", 9, std::optional<std::string>("abc"), false, true, false},
                      // The listed size is checked before the contents: too large is no request.
                      VirtualCase{"listed_size_over_cap_not_supplied", 9, std::nullopt, false, true, false},
                      VirtualCase{"bytes_over_cap", 3, std::optional<std::string>("123456789"), false, true, false},
                      VirtualCase{"not_utf8", 3, std::optional<std::string>("\xff"), false, true, false}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace tessan::fileset
