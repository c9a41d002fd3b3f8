// Workspace patterns: cleaning, brace expansion and membership.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <variant>
#include <vector>

#include "ecosystems/node/workspace/candidate_index.h"
#include "ecosystems/node/workspace/patterns.h"

namespace tessan::ecosystems::node {
namespace {

using Strings = std::vector<std::string>;

// Each row pairs a raw pattern with its cleaned form or, when ok is false, the exact PatternError
// message. Cleaning trims spaces, drops leading "./", doubled and trailing slashes and a trailing
// "/package.json", and turns backslashes into slashes. A ".." component is refused anywhere, even
// after a backslash, while ".." inside a longer name such as "..b" is kept, and a lone
// "package.json" stays as it is.
TEST(NormalizeWorkspacePattern, CleansOrRefuses) {
  struct Case {
    std::string_view pattern;
    // The same field holds the expected message when ok is false, so each row needs only one text
    // column.
    std::string_view cleaned;  // or the error message
    bool ok;
  };
  const Case cases[] = {
      {" ./packages/*/ ", "packages/*", true},
      {"apps\\web", "apps/web", true},
      {"apps/web/package.json", "apps/web", true},
      {"././/apps//", "apps", true},
      {"package.json", "package.json", true},
      {"a/..b/c..", "a/..b/c..", true},
      {"../x", "pattern escapes the workspace root", false},
      {"a/../b", "pattern escapes the workspace root", false},
      {"a\\..", "pattern escapes the workspace root", false},
      {"/", "empty pattern", false},
      {" ./ ", "empty pattern", false},
      {"", "empty pattern", false},
  };
  // SCOPED_TRACE tags every failure with the row's pattern, so a failing row can be found in the
  // table.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    const auto r = normalize_workspace_pattern(c.pattern);
    if (c.ok) {
      // ASSERT rather than EXPECT stops the row before std::get reaches the wrong alternative,
      // which would throw std::bad_variant_access.
      ASSERT_TRUE(std::holds_alternative<std::string>(r));
      EXPECT_EQ(std::get<std::string>(r), c.cleaned);
    } else {
      ASSERT_TRUE(std::holds_alternative<PatternError>(r));
      EXPECT_EQ(std::get<PatternError>(r).message, c.cleaned);
    }
  }
}

TEST(ExpandBraces, FirstPairFirstWithoutNesting) {
  struct Case {
    std::string_view pattern;
    Strings expanded;
  };
  // Braces with no comma inside stay literal, as in "{a}/{b", and an empty alternative is allowed:
  // "x{,y}" gives "x" and "xy". The first pair's alternatives vary slowest, so "{a,b}/{c,d}"
  // yields a/c, a/d, b/c, b/d. Trace of "{x{,y}z,w}": the first `}` is at index 5, so the inner
  // text "x{,y" splits into "x{" and "y", each followed by "z,w}". "x{z,w}" then expands to "xz"
  // and "xw", and "yz,w}" has no pair left.
  const Case cases[] = {
      {"packages/{apps,libs}/*", {"packages/apps/*", "packages/libs/*"}},
      {"{a,b}/{c,d}", {"a/c", "a/d", "b/c", "b/d"}},
      {"x{,y}", {"x", "xy"}},
      {"{a}/{b", {"{a}/{b"}},
      {"a}{b", {"a}{b"}},
      {"no/braces", {"no/braces"}},
      // The first `}` after the first `{` closes it; an alternative's own
      // `{` pairs with a later `}` once it is in place.
      {"{a{b,c}d}", {"a{bd}", "cd}"}},
      {"{x{,y}z,w}", {"xz", "xw", "yz,w}"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    EXPECT_EQ(expand_braces(c.pattern), c.expanded);
  }
}

// Output is cut at kMaxBraceAlternatives but keeps the start of the full order, with the last pair
// varying fastest. The first result is twenty a's and the second ends in "b".
TEST(ExpandBraces, IsBoundedInCountAndSize) {
  std::string twenty_pairs;
  for (int i = 0; i < 20; ++i) twenty_pairs += "{a,b}";
  const Strings many = expand_braces(twenty_pairs);  // 2^20 alternatives unbounded
  ASSERT_EQ(many.size(), kMaxBraceAlternatives);
  EXPECT_EQ(many.front(), std::string(20, 'a'));
  EXPECT_EQ(many[1], std::string(19, 'a') + "b");

  // A long pattern: each alternative is large, so the byte budget stops it.
  const std::string tail(300000, 'x');
  const Strings big = expand_braces("{a,b,c,d,e,f}" + tail);
  // Each alternative is one letter plus the 300000-byte tail, so the count is the number of whole
  // alternatives that fit in kMaxBraceExpansionBytes.
  EXPECT_EQ(big.size(), kMaxBraceExpansionBytes / (tail.size() + 1));

  // A deep chain of pairs neither recurses nor copies without bound: every
  // step copies most of the pattern, so the budget ends it before any
  // alternative is complete.
  std::string deep;
  for (int i = 0; i < 200000; ++i) deep += "{,}";
  // 200000 "{,}" pairs end with no results at all rather than a partial list.
  EXPECT_TRUE(expand_braces(deep).empty());
  std::string shallow;
  for (int i = 0; i < 9; ++i) shallow += "{,}";
  // Nine "{,}" pairs give 2^9 = 512 empty strings, which stays under both limits.
  EXPECT_EQ(expand_braces(shallow), Strings(512, ""));
}

// One expansion row: the input patterns, then the expected sorted members, the unmatched patterns
// and the error lines.
struct Expansion {
  Strings patterns;
  Strings members;
  Strings unmatched;
  Strings errors;
};

// The empty candidate is the workspace root, which members report as ".".
const Strings kCandidates = {"", "apps/a", "apps/b", "Apps/c", "libs/x/y"};

// The rows show these rules. A "!" pattern removes members wherever it stands. Members sort by
// bytes, so "Apps/c" comes before "apps/a". Matching ignores case. A repeated miss is listed once,
// and a "!" pattern is never unmatched. A glob syntax error counts as both an error and unmatched,
// but a cleaning error is only an error. A bad brace alternative does not stop the good ones.
TEST(ExpandWorkspacePatterns, MembersUnmatchedAndErrors) {
  const Expansion cases[] = {
      {{"apps/*", "!apps/b"}, {"Apps/c", "apps/a"}, {}, {}},
      {{"!apps/b", "apps/*"}, {"Apps/c", "apps/a"}, {}, {}},  // position does not matter
      {{"apps"}, {}, {"apps"}, {}},
      {{"**"}, {".", "Apps/c", "apps/a", "apps/b", "libs/x/y"}, {}, {}},
      {{"."}, {"."}, {}, {}},
      {{"libs/**", "!**/y"}, {}, {}, {}},
      {{"{apps,libs/x}/?", "!missing/*"}, {"Apps/c", "apps/a", "apps/b", "libs/x/y"}, {}, {}},
      {{"nothing/*", "nothing/*", "APPS/A/package.json"}, {"apps/a"}, {"nothing/*"}, {}},
      {{"apps/***"},
       {},
       {"apps/***"},
       {"invalid workspace glob `apps/***`: Pattern syntax error near position 7: wildcards are either regular "
        "`*` or recursive `**`"}},
      {{"!../x", "/", "apps/[a-"},
       {},
       {"apps/[a-"},
       {"invalid workspace glob `!../x`: pattern escapes the workspace root",
        "invalid workspace glob `/`: empty pattern",
        "invalid workspace glob `apps/[a-`: Pattern syntax error near position 5: invalid range pattern"}},
      {{"{apps/***,apps/a}"},
       {"apps/a"},
       {},
       {"invalid workspace glob `{apps/***,apps/a}`: Pattern syntax error near position 7: wildcards are either "
        "regular `*` or recursive `**`"}},
  };
  for (const Expansion& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.patterns));
    const WorkspaceExpansion r = expand_workspace_patterns(c.patterns, kCandidates);
    EXPECT_EQ(r.members, c.members);
    EXPECT_EQ(r.unmatched, c.unmatched);
    EXPECT_EQ(r.errors, c.errors);
  }
}

TEST(ExpandWorkspacePatterns, ManyBracedPatterns) {
  Strings candidates;
  for (int i = 0; i < 200; ++i) candidates.push_back("packages/p" + std::to_string(i));
  Strings patterns;
  for (int i = 0; i < 10000; ++i) {
    // i % 300 gives 300 distinct patterns of 3×2 alternatives each. p0..p199 each find a member,
    // and p200..p299 are listed once each as unmatched.
    patterns.push_back("packages/{p" + std::to_string(i % 300) + ",q,r}{,-x}");
  }
  const WorkspaceExpansion r = expand_workspace_patterns(patterns, candidates);
  EXPECT_EQ(r.members.size(), 200u);
  EXPECT_EQ(r.unmatched.size(), 100u);
  EXPECT_TRUE(r.errors.empty());
}

TEST(ExpandWorkspacePatterns, StopsWhenTheWorkBoundIsReached) {
  std::string ten_pairs;
  for (int i = 0; i < 10; ++i) ten_pairs += "{a,b}";
  // Every pattern looks at 1024 alternatives; the bound stops the loop
  // within the last of these, before "zz" is reached.
  const size_t fitting = kMaxWorkspaceMatchWork / 1024;
  Strings patterns = {"!b*"};
  patterns.insert(patterns.end(), fitting + 1, ten_pairs);
  patterns.push_back("zz");
  const WorkspaceExpansion r = expand_workspace_patterns(patterns, {"aaaaaaaaaa", "bbbbbbbbbb", "zz"});
  // "!b*" still removes bbbbbbbbbb. "zz" after the stop is neither a member nor unmatched, and
  // exactly one error names the pattern where work ran out.
  EXPECT_EQ(r.members, (Strings{"aaaaaaaaaa"}));
  EXPECT_TRUE(r.unmatched.empty());
  EXPECT_EQ(r.errors, (Strings{"too many workspace globs to match: `" + ten_pairs +
                               "` and the patterns after it were skipped"}));
}

// Membership goes through an index that skips candidates by their literal
// start and literal components; it must agree with matching every
// candidate one by one.
TEST(ExpandWorkspacePatterns, AgreesWithMatchingEachCandidate) {
  // The candidates mix case variants, non-ASCII names, names containing glob characters ("a/[b]",
  // "a/?"), dot-led components and the root "".
  const Strings candidates = {"",      "a",       "A/b",     "a/b/c",   "a/bc",   "ab",     "a.b/x",
                              "b/a",   "b/A/c",   "\xC3\xA9/x", "\xC3\x89/x", "a/[b]", "a/?", ".hidden/x",
                              "b/b",   "x/.Vercel/y", "x/y/.vercel"};
  const Strings patterns = {"a",     "A",     "a/**",   "a/**/c", "**/c",  "a*",     "a/*",    "a?",    "a/[b-c]*",
                            "a/[!b]", "*/x",   "\xC3\xA9/*", "\xC3\x89/x", "a/b/c/", "**",  "b/**/C", "*",  "?/b",
                            "a.b/*", ".*/x",  "*/X", "a/b*/**", "**/a/**", "**/.vercel/**", "**/b/**",
                            "**/B",  "x/**",  "a/B/c", "**/[b]", ".",      "b/b",    "**/\xC3\xA9/*", "a//b"};
  for (const std::string& pattern : patterns) {
    SCOPED_TRACE(pattern);
    Strings expected;
    for (const std::string& c : candidates) {
      // The root is tried and collected as ".", the way members report it.
      if (workspace_pattern_matches(pattern, c.empty() ? "." : c)) expected.push_back(c.empty() ? "." : c);
    }
    std::sort(expected.begin(), expected.end());
    const WorkspaceExpansion r = expand_workspace_patterns({pattern}, candidates);
    EXPECT_EQ(r.members, expected);
    // A single positive pattern is unmatched exactly when no candidate matched it.
    EXPECT_EQ(r.unmatched.empty(), !expected.empty());
  }
}

// An index shared by several expansions keeps the outcome of each
// alternative, yet every expansion gets the same members, unmatched
// patterns, errors and work bound as with an index of its own.
TEST(ExpandWorkspacePatterns, SharedIndexAgreesWithAFreshOne) {
  std::string ten_pairs;
  for (int i = 0; i < 10; ++i) ten_pairs += "{a,b}";
  Strings over_budget = {"!b*"};
  over_budget.insert(over_budget.end(), kMaxWorkspaceMatchWork / 1024 + 1, ten_pairs);
  over_budget.push_back("zz");
  // The pattern lists repeat, so the shared index sees the same alternatives again and must still
  // count their work toward the bound.
  const std::vector<Strings> expansions = {
      {"apps/*", "!apps/b", "nothing/*"},
      over_budget,
      {"**", "!**/b/**", "apps/{a,b}", "[z"},
      {"apps/*", "!apps/b", "nothing/*"},
      over_budget,
  };
  const Strings candidates = {"", "apps/a", "apps/b", "Apps/c", "aaaaaaaaaa", "bbbbbbbbbb", "zz", "x/b/y"};
  CandidateIndex shared(candidates);
  for (const Strings& patterns : expansions) {
    SCOPED_TRACE(patterns.front());
    const WorkspaceExpansion fresh = expand_workspace_patterns(patterns, candidates);
    const WorkspaceExpansion reused = expand_workspace_patterns(patterns, shared);
    EXPECT_EQ(reused.members, fresh.members);
    EXPECT_EQ(reused.unmatched, fresh.unmatched);
    EXPECT_EQ(reused.errors, fresh.errors);
  }
  // After four earlier runs on the shared index, over_budget still stops with one error, so cached
  // outcomes do not let it run further.
  EXPECT_EQ(expand_workspace_patterns(over_budget, shared).errors.size(), 1u);
}

TEST(WorkspacePatternMatches, CleansExpandsAndTakesThePathAsGiven) {
  // Cleaning applies here too, and case is ignored. A "!" pattern, an escaping pattern or an
  // invalid glob returns false instead of an error, and "*" never crosses a "/".
  EXPECT_TRUE(workspace_pattern_matches("./Packages/*/", "packages/api"));
  EXPECT_TRUE(workspace_pattern_matches("{apps,libs}/*", "libs/ui"));
  EXPECT_TRUE(workspace_pattern_matches("**", "."));
  EXPECT_FALSE(workspace_pattern_matches("!apps/*", "apps/a"));
  EXPECT_FALSE(workspace_pattern_matches("../apps/*", "apps/a"));
  EXPECT_FALSE(workspace_pattern_matches("apps/***", "apps/a"));
  EXPECT_FALSE(workspace_pattern_matches("apps/*", "apps/a/b"));
}

}  // namespace
}  // namespace tessan::ecosystems::node
