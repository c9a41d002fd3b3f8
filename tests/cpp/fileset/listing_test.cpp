#include "fileset/listing.h"

#include <gtest/gtest.h>

#include "support/memory_files.h"

namespace tessan::fileset {
namespace {

using Views = std::vector<std::string_view>;

// Names that sort around '/' ("a-b", "a.txt" before it, "a0" after it)
// must neither be skipped with the subtree of "a" nor taken for part of it.
TEST(Listing, DirectFilesAndSubdirectories) {
  const auto files = testing::listed({"a-b/c", "a.txt", "a/x", "a/y/z", "a/y/zz/w", "a0/q", "b", "b/c/d"});
  struct Case {
    std::string_view dir;
    Views files;
    Views subdirs;
  };
  const Case cases[] = {
      {"", {"a.txt", "b"}, {"a-b", "a", "a0", "b"}},
      {"a", {"a/x"}, {"y"}},
      {"a/y", {"a/y/z"}, {"zz"}},
      {"b", {}, {"c"}},
      {"missing", {}, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(direct_files(*files, c.dir), c.files) << c.dir;
    EXPECT_EQ(direct_subdirs(*files, c.dir), c.subdirs) << c.dir;
  }
}

}  // namespace
}  // namespace tessan::fileset
