// Which application directories lie in test code, given where the caller
// pointed.
#include <gtest/gtest.h>

#include <string>

#include "ecosystems/assembly/test_code.h"

namespace tessan::ecosystems::assembly {
namespace {

TEST(TestCode, ComponentsAndPointedDirectories) {
  struct Case {
    std::string_view dir;
    std::string_view pointed;
    bool in_test_code;
  };
  const Case cases[] = {
      {".", ".", false},
      {"apps/web", "", false},
      {"test", "", true},  // the directory itself is a test directory
      {"e2e/site", ".", true},
      {"a/__tests__/b", "", true},
      {"a/__fixtures__/b", "", true},
      {"a/tests/b", "", true},
      {"a/fixtures", "", true},
      // Exact names only.
      {"Test/a", "", false},
      {"testing/a", "", false},
      {"a/contest/b", "", false},
      {"a/test.js/b", "", false},
      // Pointed at or below the deepest test directory.
      {"a/test/fixtures/b", "a/test/fixtures/b", false},
      {"a/test/fixtures/b", "a/test/fixtures/b/src", false},
      {"a/test/fixtures/b", "a/test/fixtures", false},
      {"a/test/fixtures/b", "a/test", true},
      {"a/test/fixtures/b", "a/test/fixtures2", true},
      {"a/test/fixtures/b", "a/test/fixture", true},
      {"a/test/fixtures/b", "x", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(in_test_code(c.dir, c.pointed), c.in_test_code) << c.dir << " pointed " << c.pointed;
  }
}

TEST(TestCode, ThousandTestComponents) {
  std::string dir;
  for (int i = 0; i < 1000; ++i) dir += i ? "/test" : "test";
  EXPECT_TRUE(in_test_code(dir, ""));
  EXPECT_FALSE(in_test_code(dir, dir));
  EXPECT_TRUE(in_test_code(dir + "/x", dir.substr(0, dir.size() - 5)));
}

}  // namespace
}  // namespace tessan::ecosystems::assembly
