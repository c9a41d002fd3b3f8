/*
 * Decides whether a directory lies in test code. It finds the directory's deepest test-named
 * component and checks whether the pointed-at directory reaches that component. The PointedAt
 * overload counts a directory as test code only if neither the scan origin nor the application
 * directory reaches its test component.
 */
#include "ecosystems/assembly/test_code.h"

#include <array>
#include <algorithm>

namespace tessan::ecosystems::assembly {
namespace {

constexpr std::array<std::string_view, 6> kTestDirNames = {"test", "tests", "__tests__", "e2e", "fixtures",
                                                          "__fixtures__"};

bool is_test_dir_name(std::string_view name) {
  return std::find(kTestDirNames.begin(), kTestDirNames.end(), name) != kTestDirNames.end();
}

// Maps "." to empty so both spellings of the root compare alike in the prefix test.
std::string_view root_as_empty(std::string_view dir) { return dir == "." ? std::string_view() : dir; }

}  // namespace

bool in_test_code(std::string_view dir, std::string_view pointed) {
  dir = root_as_empty(dir);
  pointed = root_as_empty(pointed);
  // The end of the deepest test component: a caller pointing at or below it
  // points past every shallower one as well.
  size_t test_end = 0;
  // Example: "e2e/fixtures/app" matches e2e (end 3) and fixtures (end 12), so test_dir is
  // "e2e/fixtures".
  for (size_t start = 0; start < dir.size();) {
    size_t end = dir.find('/', start);
    if (end == std::string_view::npos) end = dir.size();
    if (is_test_dir_name(dir.substr(start, end - start))) test_end = end;
    start = end + 1;
  }
  // Test names are non-empty, so a match always leaves test_end above 0; 0 means none was found.
  if (test_end == 0) return false;
  const std::string_view test_dir = dir.substr(0, test_end);
  const bool pointed_there =
      pointed.starts_with(test_dir) && (pointed.size() == test_dir.size() || pointed[test_dir.size()] == '/');
  return !pointed_there;
}

bool in_test_code(std::string_view dir, const PointedAt& pointed) {
  return in_test_code(dir, pointed.origin) &&
         (!pointed.application_dir || in_test_code(dir, *pointed.application_dir));
}

}  // namespace tessan::ecosystems::assembly
