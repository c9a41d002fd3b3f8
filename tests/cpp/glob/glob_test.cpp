// Behaviour the oracle table does not reach: the dialect entry points'
// own rules, and inputs large enough to sink a backtracking matcher.
#include <string>

#include <gtest/gtest.h>

#include "lib/glob/glob.h"

namespace tessan::glob {
namespace {

TEST(MemberGlob, LeadingDotSlashPrefixesAreRemovedAndInvalidGlobsMatchNothing) {
  EXPECT_TRUE(member_glob_matches("./././apps/*", "apps/api"));
  EXPECT_TRUE(member_glob_matches("Apps/*", "apps/api"));
  EXPECT_FALSE(member_glob_matches("apps/*", "apps/api/sub"));
  EXPECT_FALSE(member_glob_matches("apps/[", "apps/["));
  EXPECT_FALSE(member_glob_matches("apps/\\", "apps/\\"));
}

// The path holds 6 characters but 8 bytes, since each é is two bytes in UTF-8. The third star is
// character 5 counted from zero: é(0) é(1) /(2) *(3) *(4) *(5). Counted in bytes it would be 7.
TEST(WorkspaceGlob, ErrorPositionsCountCharactersNotBytes) {
  const Compiled c = compile_workspace_glob("éé/***");
  ASSERT_FALSE(c);
  EXPECT_EQ(c.error, "Pattern syntax error near position 5: wildcards are either regular `*` or recursive `**`");
}

TEST(GlobScale, HugeInputsStayPolynomial) {
  // Classic exponential cases for backtracking matchers.
  std::string stars;
  // 60 `*a` pairs and then `*b` are matched against 20000 `a`s with no `b` in them. The answer is
  // no, but a matcher that retries every split of every star would take exponential time to say
  // so.
  for (int i = 0; i < 60; ++i) stars += "*a";
  stars += "*b";
  const std::string text(20000, 'a');
  EXPECT_FALSE(compile_script_pattern(stars).pattern->matches(text));
  std::string recursive;
  for (int i = 0; i < 50; ++i) recursive += "**/a/";
  recursive += "b";
  std::string deep;
  for (int i = 0; i < 2000; ++i) deep += "a/";
  EXPECT_FALSE(compile_script_pattern(recursive).pattern->matches(deep + "c"));
  EXPECT_TRUE(compile_script_pattern(recursive).pattern->matches(deep + "b"));
  // Every segment of the deep path is the single character `a`. No segment can fill 30 `?` marks,
  // and no segment is `x`, so a `false` answer must come without trying each placement of both
  // `**`.
  EXPECT_FALSE(compile_workspace_glob("**/" + std::string(30, '?') + "/**/x").pattern->matches(deep));
}

TEST(GlobScale, LongPatternsCompileOrFailWithoutRecursion) {
  // 1 << 20 is 1048576 characters. A compiler that recursed once per character would overflow the
  // stack here.
  const std::string literal(1 << 20, 'x');
  const Compiled c = compile_script_pattern(literal);
  ASSERT_TRUE(c);
  EXPECT_TRUE(c.pattern->matches(literal));
  EXPECT_FALSE(c.pattern->matches(literal + "y"));
  // A megabyte of unclosed `[` must be refused by both entry points, not overflow while parsing.
  EXPECT_FALSE(compile_script_pattern(std::string(1 << 20, '[')));
  EXPECT_FALSE(compile_workspace_glob(std::string(1 << 20, '[')));
  std::string alternatives = "{";
  // These are the alternatives `a0` to `a19999` plus `z`. So `a19999` is the last one listed and
  // `a20000` is not listed.
  for (int i = 0; i < 20000; ++i) alternatives += "a" + std::to_string(i) + ",";
  alternatives += "z}";
  const Compiled alt = compile_script_pattern(alternatives);
  ASSERT_TRUE(alt);
  EXPECT_TRUE(alt.pattern->matches("a19999"));
  EXPECT_FALSE(alt.pattern->matches("a20000"));
}

}  // namespace
}  // namespace tessan::glob
