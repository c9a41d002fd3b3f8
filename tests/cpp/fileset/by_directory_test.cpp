// A value per directory inherited from the parent: every directory is
// amended once, whatever order the questions come in, and its value is the
// one a climb from the root gives.
#include "fileset/by_directory.h"

#include <gtest/gtest.h>

#include <map>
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

TEST(InheritedByDirectoryTest, EachDirectoryAmendedOnceInAnyOrder) {
  std::string deep;
  for (int i = 0; i < 40; ++i) deep += (i ? "/d" : "d") + std::to_string(i % 3);
  const std::vector<std::string> questions = {"a/b/c", "", "a", "a/b", "a/b-c", "a.b/c", "a/b/c", deep,
                                              deep.substr(0, 20), "z", "a/b/c/d", deep + "/x", "a/b0"};
  InheritedByDirectory<std::string> values;
  std::map<std::string, int> amended;
  auto amend = [&](std::string_view dir, std::string& value) {
    ++amended[std::string(dir)];
    value += dir.empty() ? "<root>" : "|" + std::string(dir);
  };
  for (const std::string& q : questions) {
    // A temporary copy: the values must not keep views of the question.
    EXPECT_EQ(values.get(std::string(q), amend), climb(q)) << q;
  }
  // Every directory asked about and each of its ancestors, once.
  std::map<std::string, int> expected = {{"", 1}};
  for (std::string_view q : questions) {
    for (size_t slash = q.find('/'); slash != std::string_view::npos; slash = q.find('/', slash + 1)) {
      expected[std::string(q.substr(0, slash))] = 1;
    }
    expected[std::string(q)] = 1;
  }
  EXPECT_EQ(amended, expected);
}

}  // namespace
}  // namespace tessan::fileset
