/*
 * Tests the gitignore engine: parse_line turns one line into a Rule, nothing, or a ParseError, and
 * RuleSet::from_text builds an ordered set whose match returns ignore, whitelist or none. A shared
 * table of ignore texts and paths is checked both against its stated verdicts and against git
 * check-ignore in a fresh repository, with effectively_ignored adding git's rule that anything
 * under an ignored directory is ignored. Further tests cover error line numbers, sets rooted in a
 * subdirectory, copying, the incremental interface (start_walk, descend, match_after) agreeing
 * with whole-path matching, and patterns built to be slow.
 */
#include "lib/gitignore/gitignore.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/git_check_ignore.h"

namespace tessan::gitignore {
namespace {

struct PathCase {
  std::string path;
  // Passed to match, where it decides whether directory-only rules such as "build/" can apply. The
  // git comparison creates these paths with mkdir instead of write.
  bool is_dir;
  bool ignored;  // as git reports it: by the path's own rule or a leading directory's
};

struct TextCase {
  std::string name;
  std::string text;  // the .gitignore at the repository root
  std::vector<PathCase> paths;
};

// git check-ignore reports a path inside an ignored directory as ignored;
// the walk gets the same effect by never entering that directory.
bool effectively_ignored(const RuleSet& rules, const std::string& path, bool is_dir) {
  // Each leading directory is tested as a directory. Example: with "build/\nout/\n" and "b/out/z",
  // the prefix "b" gives none, but "b/out" gives ignore, so the result is true even though "z"
  // matches nothing.
  for (size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1)) {
    if (rules.match(path.substr(0, slash), true) == Verdict::ignore) return true;
  }
  // Only an ignore verdict counts. A whitelist or none verdict on the path itself means it is
  // kept.
  return rules.match(path, is_dir) == Verdict::ignore;
}

std::string repeated(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

const std::vector<TextCase>& cases() {
  // Several rows depend on effectively_ignored. In reinclude_inside_ignored_directory, "!dir/keep"
  // whitelists the file, but the ignored prefix "dir" makes it ignored, as in git.
  static const std::vector<TextCase> table = {
      {"negation",
       "*.log\n!keep.log\n",
       {{"a.log", false, true}, {"keep.log", false, false}, {"d/b.log", false, true}, {"d/keep.log", false, false},
        {"a.txt", false, false}, {".log", false, true}}},
      {"negation_then_literal_wins_last",
       "!debug.log\n*.log\ndebug.txt\n!*.txt\n",
       {{"debug.log", false, true}, {"debug.txt", false, false}, {"x.txt", false, false}}},
      {"directory_only",
       "build/\n",
       {{"build", true, true}, {"src/build", true, true}, {"build/x.c", false, true}, {"src/build/y", false, true}}},
      {"directory_only_skips_files", "build/\nout/\n", {{"build", false, false}, {"a/out", false, false}, {"b/out/z", false, true}}},
      {"anchoring",
       "/root.txt\nsub/anchored.txt\ndoc/*/notes\n",
       {{"root.txt", false, true}, {"x/root.txt", false, false}, {"sub/anchored.txt", false, true},
        {"a/sub/anchored.txt", false, false}, {"doc/v1/notes", false, true}, {"doc/v1/v2/notes", false, false}}},
      {"star_does_not_cross_slash",
       "a/*.js\n",
       {{"a/x.js", false, true}, {"a/b/x.js", false, false}, {"a/.js", false, true}}},
      {"double_star_positions",
       "**/logs\n**/cache/*.tmp\nout/**\na/**/b\n",
       {{"logs", true, true}, {"deep/x/logs", true, true}, {"cache/f.tmp", false, true},
        {"x/y/cache/f.tmp", false, true}, {"out", true, false}, {"out/f", false, true}, {"out/d/e", false, true},
        {"a/b", false, true}, {"a/x/y/b", false, true}, {"xa/b", false, false}, {"a/bc", false, false}}},
      {"double_star_not_a_component",
       "a**b\nx/**y\n",
       {{"axxb", false, true}, {"ab", false, true}, {"a/b", false, false}, {"x/y", false, true},
        {"x/zzy", false, true}, {"x/z/y", false, false}}},
      {"leading_slash_double_star", "/**/tmp\n", {{"tmp", true, true}, {"a/b/tmp", true, true}}},
      {"trailing_slash_double_star", "gen/**/\n", {{"gen/a", true, true}, {"gen/f", false, false}}},
      {"character_classes",
       "[abc].txt\n[!x]y.md\n[^x]w.md\n[a-c]z\n[[:digit:]]n\n[]]q\n[a-]r\n[\\]]s\n",
       {{"a.txt", false, true}, {"d.txt", false, false}, {"ay.md", false, true}, {"xy.md", false, false},
        {"aw.md", false, true}, {"xw.md", false, false}, {"bz", false, true}, {"dz", false, false},
        {"5n", false, true}, {"an", false, false}, {"]q", false, true}, {"-r", false, true}, {"ar", false, true},
        {"]s", false, true}}},
      {"reversed_range_matches_nothing", "[z-a]x\nq\n", {{"ax", false, false}, {"zx", false, true}, {"q", false, true}}},
      {"escapes_and_spaces",
       "\\#hash\n\\!bang\ntrail\\ \nspaces   \n#comment\n\\*star\n",
       {{"#hash", false, true}, {"!bang", false, true}, {"trail ", false, true}, {"spaces", false, true},
        {"comment", false, false}, {"#comment", false, false}, {"*star", false, true}, {"xstar", false, false}}},
      {"question_mark", "?.c\n", {{"a.c", false, true}, {"ab.c", false, false}}},
      // A `/` anywhere in the pattern anchors it, even inside a bracket.
      {"slash_inside_class_anchors", "[a/b]\nx[/]y\n",
       {{"a", false, true}, {"d/a", false, false}, {"d/b", false, false}, {"xy", false, false}}},
      {"whitelist_everything_but", "*\n!*/\n!*.py\n",
       {{"a.py", false, false}, {"sub", true, false}, {"sub/b.py", false, false}, {"sub/c.txt", false, true}}},
      {"reinclude_inside_ignored_directory", "dir/\n!dir/keep\n", {{"dir/keep", false, true}}},
      {"crlf_line_ends", "foo\r\nbar\r\n", {{"foo", false, true}, {"bar", false, true}}},
      {"invalid_lines_skipped", "[abc\nok\nbad\\\n", {{"ok", false, true}, {"[abc", false, false}}},
  };
  return table;
}

void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

class IgnoreTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(IgnoreTextTest, VerdictsAsExpected) {
  const TextCase& c = GetParam();
  // An empty base makes the table paths count from where the .gitignore sits.
  const RuleSet rules = RuleSet::from_text("", c.text);
  for (const PathCase& p : c.paths) {
    EXPECT_EQ(effectively_ignored(rules, p.path, p.is_dir), p.ignored) << p.path << (p.is_dir ? " (dir)" : "");
  }
}

// The same table against git itself: every expectation above is git's.
TEST_P(IgnoreTextTest, AgreesWithGitCheckIgnore) {
  if (!testing::git_available()) GTEST_SKIP() << "git not installed";
  const TextCase& c = GetParam();
  testing::TempTree tree;
  ASSERT_TRUE(testing::git_init(tree));
  tree.write(".gitignore", c.text);
  std::vector<std::string> paths;
  for (const PathCase& p : c.paths) {
    if (p.is_dir) {
      tree.mkdir(p.path);
    } else {
      tree.write(p.path);
    }
    paths.push_back(p.path);
  }
  const auto git = testing::git_ignored(tree, paths);
  ASSERT_TRUE(git.has_value());
  const RuleSet rules = RuleSet::from_text("", c.text);
  for (const PathCase& p : c.paths) {
    // Every asked path must appear in git's answer before its verdict is compared.
    ASSERT_TRUE(git->count(p.path)) << p.path;
    EXPECT_EQ(effectively_ignored(rules, p.path, p.is_dir), git->at(p.path)) << p.path;
  }
}

INSTANTIATE_TEST_SUITE_P(Table, IgnoreTextTest, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return info.param.name; });

TEST(ParseLine, LinesWithoutRules) {
  // Empty lines, comments, blank runs and a bare "!" or "/" produce no rule, and they are not
  // errors either.
  for (const char* line : {"", "#comment", "   ", "!", "/", "!/"}) {
    auto parsed = parse_line(line);
    ASSERT_TRUE(std::holds_alternative<std::optional<Rule>>(parsed)) << line;
    EXPECT_FALSE(std::get<std::optional<Rule>>(parsed).has_value()) << line;
  }
}

TEST(ParseLine, RejectedLinesCarryAReason) {
  // Rejected lines: an unclosed bracket, a trailing backslash, an unknown class name, an embedded
  // NUL (kept by the explicit length 3) and a bracket that ends in an escape.
  for (std::string line : {std::string("[abc"), std::string("foo\\"), std::string("[[:nope:]]x"),
                           std::string("a\0b", 3), std::string("[\\")}) {
    auto parsed = parse_line(line);
    ASSERT_TRUE(std::holds_alternative<ParseError>(parsed)) << line;
    EXPECT_FALSE(std::get<ParseError>(parsed).message.empty());
  }
}

TEST(ParseLine, FlagsOfARule) {
  // Trailing spaces are ignored when matching, but text() keeps the line exactly as written.
  auto parsed = parse_line("!build/  ");
  ASSERT_TRUE(std::holds_alternative<std::optional<Rule>>(parsed));
  const Rule& rule = *std::get<std::optional<Rule>>(parsed);
  EXPECT_TRUE(rule.negated());
  EXPECT_TRUE(rule.dir_only());
  EXPECT_EQ(rule.text(), "!build/  ");
}

TEST(RuleSet, FromTextNumbersRejectedLinesFromOne) {
  std::vector<LineError> errors;
  const RuleSet rules = RuleSet::from_text("", "\xEF\xBB\xBF" "a\n[x\r\nb\nc\\", &errors);
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[0].line, 2u);
  EXPECT_EQ(errors[1].line, 4u);
  EXPECT_EQ(rules.size(), 2u);
  EXPECT_EQ(rules.match("a", false), Verdict::ignore);  // the byte-order mark is not part of the first line
}

TEST(RuleSet, MatchFromRepositoryStripsTheRoot) {
  // Rules from a file in "web" only see paths below "web/", with that prefix removed: "webx/dist"
  // is not below it, and "/dist" anchors to web/dist only. The last matching rule wins, so the
  // final "!keep.log" whitelists after "*.log".
  const RuleSet rules = RuleSet::from_text("web", "/dist\n!keep.log\n*.log\n!keep.log\n");
  EXPECT_EQ(rules.match_from_repository("web/dist", true), Verdict::ignore);
  EXPECT_EQ(rules.match_from_repository("web/a/dist", true), Verdict::none);
  EXPECT_EQ(rules.match_from_repository("webx/dist", true), Verdict::none);
  EXPECT_EQ(rules.match_from_repository("dist", true), Verdict::none);
  EXPECT_EQ(rules.match_from_repository("web/x/keep.log", false), Verdict::whitelist);
  EXPECT_EQ(rules.match_from_repository("web/x/a.log", false), Verdict::ignore);
  // A base of "." stands for the repository root, so paths are matched unchanged.
  const RuleSet at_root = RuleSet::from_text(".", "/dist\n");
  EXPECT_EQ(at_root.match_from_repository("dist", true), Verdict::ignore);
}

TEST(RuleSet, CopiesAreIndependent) {
  RuleSet a = RuleSet::from_text("", "x\n");
  RuleSet b = a;
  // Adding a rule to the copy must leave the original's verdict on "x" unchanged.
  b.add(*std::get<std::optional<Rule>>(parse_line("!x")));
  EXPECT_EQ(a.match("x", false), Verdict::ignore);
  EXPECT_EQ(b.match("x", false), Verdict::whitelist);
}

// Walking a path one directory at a time gives, at every depth, the verdict
// of matching that prefix whole.
TEST(RuleSet, WalkingAPathAgreesWithMatchingEachPrefix) {
  const RuleSet rules = RuleSet::from_text(
      "", "**/logs\na/**/b\nout/**\n!out/**/keep\n**/x/**/y/\nk/**/**/m\n*.tmp\n/top/*/z\n**/q*/**\n");
  // walk_width is the number of 64-bit state words each walk position needs. These patterns must
  // need at least one.
  ASSERT_GT(rules.walk_width(), 0u);
  const std::vector<std::string> paths = {
      "a/b", "a/c/d/b", "logs/x", "d/logs/e", "out/f/keep", "out/keep", "out", "x/y", "w/x/p/y/f",
      "k/m", "k/n/o/m", "top/u/z", "top/u/v/z", "qq/r", "s/qa/t/u", "ab/b", "x/tmp/a.tmp"};
  for (const std::string& path : paths) {
    // Two buffers, one for the current directory's states and one for the states after descending.
    // descend reads one buffer and fills the other.
    std::vector<uint64_t> states(rules.walk_width()), next(rules.walk_width());
    rules.start_walk(states.data());
    size_t start = 0;
    while (true) {
      const size_t slash = path.find('/', start);
      const std::string prefix = path.substr(0, slash);
      for (bool is_dir : {false, true}) {
        // At every prefix, both as a file and as a directory, the incremental verdict must equal a
        // full match of that prefix.
        EXPECT_EQ(rules.match_after(states.data(), prefix, is_dir), rules.match(prefix, is_dir))
            << prefix << (is_dir ? " (dir)" : "");
      }
      if (slash == std::string::npos) break;
      // Passes only the next path component, e.g. "c" when moving from "a" to "a/c", and then
      // swaps so the new states become current.
      rules.descend(states.data(), path.substr(start, slash - start), next.data());
      states.swap(next);
      start = slash + 1;
    }
  }
}

// More segments than one state word holds take the general route. (git
// itself crashes on this pattern, so it stays out of the oracle table.)
TEST(RuleSet, DoubleStarWithManySegments) {
  // 65 literal "s" segments after "**" are more than the 64 bits of one state word can track.
  const RuleSet rules = RuleSet::from_text("", "x/**/" + repeated("s/", 65) + "e\n");
  EXPECT_EQ(rules.match("x/" + repeated("s/", 65) + "e", false), Verdict::ignore);
  EXPECT_EQ(rules.match("x/t/u/" + repeated("s/", 65) + "e", false), Verdict::ignore);
  // With one "s" too few, the pattern cannot match, even though "**" could absorb zero segments.
  EXPECT_EQ(rules.match("x/" + repeated("s/", 64) + "e", false), Verdict::none);
  EXPECT_EQ(rules.match("y/" + repeated("s/", 65) + "e", false), Verdict::none);
}

// Hostile patterns from untrusted files must not make matching explode.
TEST(RuleSet, PathologicalPatternsStayTractable) {
  // The first pattern needs a 'b', which the 5000-character name lacks, so a backtracking matcher
  // would try a very large number of splits. The second stacks eight "**" against a path 300
  // directories deep.
  const RuleSet rules = RuleSet::from_text("", "*a*a*a*a*a*a*a*a*a*a*a*b\n**/**/**/**/**/**/**/**/z\n");
  const std::string name(5000, 'a');
  EXPECT_EQ(rules.match(name, false), Verdict::none);
  std::string deep;
  for (int i = 0; i < 300; ++i) deep += "d/";
  EXPECT_EQ(rules.match(deep + "y", false), Verdict::none);
  // The same deep path ending in "z" must still match, since the "**" segments together can take
  // any number of directories.
  EXPECT_EQ(rules.match(deep + "z", false), Verdict::ignore);
}

}  // namespace
}  // namespace tessan::gitignore
