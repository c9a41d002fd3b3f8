// A value per directory inherited from the parent: whatever order the
// questions come in, its value is the one a climb from the root gives, and a
// question amends only the directories below the nearest one asked before.
#include "fileset/by_directory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace tessan::fileset {
namespace {

// The value: the directories from the root down, joined by '|'.
std::string climb(std::string_view dir) {
  std::string out = "<root>";
  for (size_t start = 0; start < dir.size();) {
    size_t slash = dir.find('/', start);
    if (slash == std::string_view::npos) slash = dir.size();
    out += "|" + std::string(dir.substr(0, slash));
    start = slash + 1;
  }
  return out;
}

TEST(InheritedByDirectoryTest, ClimbsOnlyToTheNearestDirectoryAskedBefore) {
  std::string deep;
  for (int i = 0; i < 40; ++i) deep += (i ? "/d" : "d") + std::to_string(i % 3);
  const std::vector<std::string> questions = {"a/b/c", "", "a", "a/b", "a/b-c", "a.b/c", "a/b/c", deep,
                                              deep.substr(0, 20), "z", "a/b/c/d", deep + "/x", "a/b0"};
  InheritedByDirectory<std::string> values;
  std::vector<std::string> amended;
  auto amend = [&](std::string_view dir, uint64_t hash, std::string& value) {
    EXPECT_EQ(hash, path_hash(dir)) << dir;
    amended.emplace_back(dir);
    value += dir.empty() ? "<root>" : "|" + std::string(dir);
  };
  std::vector<std::string> asked;
  for (const std::string& q : questions) {
    amended.clear();
    // A temporary copy: the values must not keep views of the question.
    EXPECT_EQ(values.get(std::string(q), amend), climb(q)) << q;
    // The directories below the nearest one asked before, outermost first.
    std::vector<std::string> expected;
    std::string_view d = q;
    while (std::find(asked.begin(), asked.end(), d) == asked.end()) {
      expected.insert(expected.begin(), std::string(d));
      if (d.empty()) break;
      const size_t slash = d.rfind('/');
      d = slash == std::string_view::npos ? std::string_view() : d.substr(0, slash);
    }
    EXPECT_EQ(amended, expected) << q;
    asked.push_back(q);
  }
}

}  // namespace
}  // namespace tessan::fileset
