// The check of inventory paths looks only at the bytes next to each `/`;
// it must agree with the rule itself at every length.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>

#include "fileset/inventory_paths.h"

namespace tessan::fileset {
namespace {

// The rule as written: no `\`, and no component empty, `.` or `..`.
bool normalized(std::string_view path) {
  if (path.find('\\') != std::string_view::npos) return false;
  size_t start = 0;
  while (true) {
    const size_t slash = path.find('/', start);
    const std::string_view component = path.substr(start, slash == std::string_view::npos ? slash : slash - start);
    if (component.empty() || component == "." || component == "..") return false;
    if (slash == std::string_view::npos) return true;
    start = slash + 1;
  }
}

TEST(PathValidation, AgreesWithTheRuleAtEveryLength) {
  std::mt19937 random(11);
  const std::string pieces[] = {"a", ".", "/", "\\", "..", "b.", "é"};
  std::uniform_int_distribution<size_t> piece(0, std::size(pieces) - 1);
  for (size_t length = 1; length <= 140; ++length) {
    for (int round = 0; round < 300; ++round) {
      std::string path;
      while (path.size() < length) path += pieces[piece(random)];
      path.resize(length);
      EXPECT_EQ(!validate_relative_path(path).has_value(), normalized(path)) << path;
    }
  }
}

TEST(PathValidation, RefusesEachWayAtBothEndsOfALongPath) {
  const std::string middle(60, 'x');
  for (const std::string& body : {middle, middle + "/" + middle, middle + "/" + middle + "/" + middle}) {
    EXPECT_FALSE(validate_relative_path(body).has_value()) << body.size();
    for (const std::string& bad : {"/" + body, body + "/", "./" + body, "../" + body, body + "/.", body + "/..",
                                   body + "//x", body + "/./x", body + "\\x", "x\\" + body}) {
      EXPECT_TRUE(validate_relative_path(bad).has_value()) << bad;
    }
  }
  EXPECT_TRUE(validate_relative_path("").has_value());
}

}  // namespace
}  // namespace tessan::fileset
