/*
 * Tests the PEP 440 library: parsing, the total order of versions and membership in specifier
 * sets. The helpers v and contains turn a parse failure into a recorded test failure, so the
 * remaining checks of a test still run. The ordering test compares each neighbouring pair of a
 * strictly increasing list in both directions, and the specifier tests judge versions against
 * clause sets or check that malformed sets are refused.
 */
#include <gtest/gtest.h>

#include "lib/pep440/pep440.h"

namespace tessan::pep440 {
namespace {

Version v(std::string_view text) {
  auto parsed = parse_version(text);
  if (!parsed) ADD_FAILURE() << "not a version: " << text;
  // A default Version stands in after a failed parse, so the comparisons that follow can still
  // run.
  return parsed.value_or(Version{});
}

TEST(Version, TotalOrderOfPep440) {
  // Strictly increasing, following the ordering rules of PEP 440.
  const char* ordered[] = {
      "0.0.dev0", "1.0.dev456", "1.0a1", "1.0a2.dev456", "1.0a12.dev456", "1.0a12", "1.0b1.dev456", "1.0b2",
      "1.0b2.post345.dev456", "1.0b2.post345", "1.0rc1.dev456", "1.0rc1", "1.0", "1.0+abc.5", "1.0+abc.7", "1.0+5",
      "1.0+5.abc", "1.0.post456.dev34", "1.0.post456", "1.0.15", "1.1.dev1", "99999999999999999999999", "1!0.1",
  };
  for (size_t i = 0; i + 1 < std::size(ordered); ++i) {
    EXPECT_LT(compare(v(ordered[i]), v(ordered[i + 1])), 0) << ordered[i] << " < " << ordered[i + 1];
    EXPECT_GT(compare(v(ordered[i + 1]), v(ordered[i])), 0) << ordered[i + 1] << " > " << ordered[i];
  }
  // Trailing zero segments do not change order. "v01.0-1" equals "1.0.post1" through the leading
  // "v", leading zeros and "-1" read as a post-release.
  EXPECT_EQ(compare(v("1.0"), v("1.0.0.0")), 0);
  EXPECT_EQ(compare(v("v01.0-1"), v("1.0.post1")), 0);
}

TEST(Version, HugeNumbersCompareExactly) {
  const Version a = v("123456789012345678901234567890.1");
  const Version b = v("123456789012345678901234567891.0");
  EXPECT_LT(compare(a, b), 0);
  // The segments are larger than 64 bits yet still order exactly, and to_string drops leading
  // zeros from each segment.
  EXPECT_EQ(v("0001.000200").to_string(), "1.200");
}

bool contains(std::string_view specifiers, std::string_view version) {
  const auto set = parse_specifier_set(specifiers);
  if (!set) ADD_FAILURE() << "not a specifier set: " << specifiers;
  // An unparsable set counts as not containing the version, beyond the failure already recorded.
  return set && set->contains(v(version));
}

TEST(SpecifierSet, ClauseRules) {
  struct Case {
    const char* specifiers;
    const char* version;
    bool expected;
  };
  const Case cases[] = {
      // An interpreter pin is judged as a version, pre-releases included.
      {">=3.11", "3.9", false},
      {">=3.11", "3.12", true},
      {">=3.11", "3.13.0rc1", true},
      {">=3.11,<3.13", "3.13.0a1", false},  // <V excludes V's own pre-releases
      {"<3.13", "3.12.99", true},
      {"<3.13rc1", "3.13.0a1", true},
      {">3.11", "3.11.post1", false},  // >V excludes V's post-releases
      {">3.11", "3.11.1", true},
      {">3.11", "3.11+local", false},
      {">3.11.post1", "3.11.post2", true},
      {"==3.11.*", "3.11.7", true},
      {"==3.11.*", "3.11", true},
      {"==3.11.*", "3.1", false},
      {"==3.*", "3.11rc1", true},
      {"!=3.11.*", "3.11.2", false},
      {"==3.11", "3.11.0+local", true},
      {"==3.11+local", "3.11", false},
      {"~=3.11", "3.99", true},
      {"~=3.11", "4.0", false},
      {"~=3.11.2", "3.12", false},
      {"~=2.2.post3", "2.9", true},
      {"~=1!3.11", "3.12", false},
      {"===3.11", "3.11", true},
      {"===3.11", "3.11.0", false},
      {"", "0.1", true},
      {" >= 3.8 , != 3.9.* ", "3.9.1", false},
  };
  for (const auto& c : cases) EXPECT_EQ(contains(c.specifiers, c.version), c.expected) << c.specifiers << " " << c.version;
}

TEST(SpecifierSet, InvalidClauses) {
  // Refused forms include a wildcard with >=, ~= with one release segment, a local label outside
  // ==, a bare version, space instead of comma, a wildcard after a pre-release, spaces in ===, an
  // empty version and a trailing semicolon.
  for (const char* text : {">=3.11.*", "~=3", ">=3.11+local", "3.11", ">=3.11 <4", "==3.11a1.*", "=== a b", "==",
                           ">=3.11;"}) {
    EXPECT_FALSE(parse_specifier_set(text)) << text;
  }
}

}  // namespace
}  // namespace tessan::pep440
