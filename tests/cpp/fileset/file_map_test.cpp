/*
 * Tests FileMap, a list of path and size pairs that is appended to in any order and then sorted
 * into byte order by `sort`. Lookups (`find`, `contains`, `lower_bound`) then search that order.
 * `lower_bound_from` must agree with a full search when started from an earlier position. `retain`
 * drops entries by a positional mask, and appending another map needs a new `sort` before lookups.
 */
#include "fileset/file_map.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace tessan::fileset {
namespace {

// Paths in iteration order, so a test can check the order alone, apart from the sizes.
std::vector<std::string> paths_of(const FileMap& map) {
  std::vector<std::string> out;
  for (const auto& [path, size] : map) out.emplace_back(path);
  return out;
}

// A walk lists a directory's entries by name, which is byte order except
// that "a" (a directory) comes before "a-b" and "a.txt" while its paths
// "a/..." come after them; shuffled input must come out sorted as well.
TEST(FileMap, SortsAnyOrderIntoByteOrder) {
  // Byte order is not walk order here: '-' (0x2D) and '.' (0x2E) sort before '/' (0x2F), so "a-b"
  // and "a.txt" come before "a/x", and "b/c-e" before "b/c/d"; '0' (0x30) puts "b0" after every
  // "b/..." path.
  const std::vector<std::string> walk_order = {"a/x", "a/y", "a-b", "a.txt", "b/c/d", "b/c-e", "b0", "z"};
  std::vector<std::string> expected = walk_order;
  std::sort(expected.begin(), expected.end());
  std::vector<std::vector<std::string>> inputs = {walk_order, expected, {expected.rbegin(), expected.rend()}};
  // A fixed seed makes the 20 shuffles the same on every run.
  std::mt19937 random(7);
  for (int i = 0; i < 20; ++i) {
    inputs.push_back(expected);
    std::shuffle(inputs.back().begin(), inputs.back().end(), random);
  }
  for (const auto& input : inputs) {
    FileMap map;
    // Each size is the path's input position, so the lookups after sorting show that every path
    // kept its own size.
    for (size_t i = 0; i < input.size(); ++i) map.append(input[i], i);
    map.sort();
    ASSERT_EQ(paths_of(map), expected);
    // Sizes travel with their paths.
    for (size_t i = 0; i < input.size(); ++i) EXPECT_EQ(map.find(input[i])->second, i);
  }
}

TEST(FileMap, LooksUpByPathAndRange) {
  const FileMap map{{"src/a.ts", 1}, {"src-x/b", 2}, {"src/sub/c.ts", 3}, {"z", 4}};
  EXPECT_EQ(map.size(), 4u);
  EXPECT_TRUE(map.contains("src/sub/c.ts"));
  EXPECT_FALSE(map.contains("src"));
  EXPECT_FALSE(map.contains("src/a.t"));
  EXPECT_EQ(map.find("zz"), map.end());
  EXPECT_EQ(map.lower_bound("src/")->first, "src/a.ts");
  // "src0" sorts after every "src/" and "src-" path, because '0' is above both '/' and '-', so the
  // search lands on "z".
  EXPECT_EQ(map.lower_bound("src0"), map.find("z"));
  EXPECT_EQ(map.lower_bound("zzz"), map.end());
  EXPECT_EQ(map.lower_bound(""), map.begin());
  EXPECT_EQ(FileMap().lower_bound("a"), FileMap().end());
}

TEST(FileMap, LowerBoundFromAPositionAgreesWithTheWholeSearch) {
  FileMap map;
  // All 200 names have four digits after "p", so byte order matches numeric order.
  for (int i = 0; i < 200; ++i) map.append("p" + std::to_string(1000 + i), 0);
  const std::vector<std::string> targets = {"", "p1000", "p1000a", "p1063", "p1150", "p1199", "p12", "q"};
  // Starts at every seventh position: 0, 7, …, 196.
  for (size_t from = 0; from <= map.size(); from += 7) {
    for (const std::string& target : targets) {
      const auto start = map.begin() + static_cast<std::ptrdiff_t>(from);
      // Only starts whose path sorts below the target, or the end, are valid for
      // `lower_bound_from`.
      if (start != map.end() && start->first >= target) continue;  // outside its contract
      EXPECT_EQ(map.lower_bound_from(start, target), map.lower_bound(target)) << from << " " << target;
    }
  }
}

TEST(FileMap, RetainsAndAppendsKeepingOrder) {
  FileMap kept{{"a", 1}, {"b", 2}, {"c", 3}};
  // The mask is read by position: true keeps the entry, and its size stays with it.
  kept.retain({true, false, true});
  EXPECT_EQ(paths_of(kept), (std::vector<std::string>{"a", "c"}));
  EXPECT_EQ(kept.find("c")->second, 3u);
  EXPECT_FALSE(kept.contains("b"));
  FileMap joined = kept;
  // Appending leaves "b" after "c" until the `sort` on the next line.
  joined.append(FileMap{{"b", 9}});
  joined.sort();
  EXPECT_EQ(paths_of(joined), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(joined.find("b")->second, 9u);
  // An all-false mask leaves an empty map.
  joined.retain({false, false, false});
  EXPECT_TRUE(joined.empty());
}

}  // namespace
}  // namespace tessan::fileset
