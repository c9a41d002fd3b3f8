// A walk through nested directories with ignore files gives, for every entry,
// the verdict of testing each ignore file above it line by line, deepest
// file first: whichever lines its indexes, filters and `**` walk states let
// it pass over, and however often it goes back up and down again.
#include "lib/gitignore/nested.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace tessan::gitignore {
namespace {

// The last line of `rules` matching `path`, every line tested in full.
Verdict line_by_line(const RuleSet& rules, std::string_view path, bool is_dir) {
  for (size_t i = rules.size(); i-- > 0;) {
    if (rules.rule(i).matches(path, is_dir)) return rules.rule(i).negated() ? Verdict::whitelist : Verdict::ignore;
  }
  return Verdict::none;
}

// Ignore files by directory ("" for the root), with lines of every kind the
// indexes sort apart: names, extensions, anchored lines ending in a plain
// name or starting with one, `**` lines, and lines of no bucket (classes,
// `?`, stars inside a name), some of them re-including.
const std::map<std::string, std::string>& ignore_files() {
  static const std::map<std::string, std::string> files = {
      {"",
       "*.log\n!keep.log\n/top\nbuild/\na/*.js\n**/logs\na/**/b\nout/**\n!out/**/keep\n"
       "f[0-9]?\n*x*\n[!a-m]*.py\n\xC3\xA9?\nq?z\n.hidden\n[[:upper:]]*.md\n**/*.tmp\n"},
      {"a", "b\n!*.js\n/c/d\nc/**/e\n*.txt\n!f1a\n"},
      {"a/c", "*\n!*/\n!keep*\n**/d/**/y\n"},
      {"a/c/d", "!x\ny?\n*.log\n"},
      {"out", "!*.md\nkeep\n"},
      {"logs", ""},
  };
  return files;
}

const std::vector<std::string> kNames = {
    "keep.log", "a.log", "top", "build", "x.js", "logs", "b", "keep", "f1a", "f12", "fx", "ax", "zz.py",
    "a.py", "\xC3\xA9z", "\xC3\xA9", "qaz", "q\xC3\xA9z", ".hidden", "README.md", "readme.md", "t.tmp", "y",
    "yy", "x", "d", "e", "c", "out", "a", "n.txt", ".log", "keepme"};

// Ignore files of names and extensions only, none at the root: a single
// file in force is tested whole, and its lines are indexed only once a
// second one comes into force below it.
const std::map<std::string, std::string>& keyed_ignore_files() {
  static const std::map<std::string, std::string> files = {
      {"a", "x\n*.log\n"},
      {"a/c", "!x\nkeep.log\n!*.log\n"},
      {"out", "b\n"},
      {"out/d", "*.md\n"},
  };
  return files;
}

class NestedWalk {
 public:
  explicit NestedWalk(const std::map<std::string, std::string>& files) {
    for (const auto& [dir, text] : files) rules_.emplace(dir, RuleSet::from_text(dir, text));
    adopt("");
  }

  void enter(const std::string& name) {
    dirs_.push_back(name);
    walk_.enter(name);
    adopt(current());
  }
  void leave() {
    dirs_.pop_back();
    walk_.leave();
  }

  // Every entry name of the current directory, as file and as directory.
  void check_entries() {
    for (const std::string& name : kNames) {
      const std::string path = current().empty() ? name : current() + "/" + name;
      for (bool is_dir : {false, true}) {
        EXPECT_EQ(walk_.match(path, is_dir), reference(path, is_dir)) << path << (is_dir ? " (dir)" : "");
      }
    }
  }

 private:
  std::string current() const {
    std::string out;
    for (const std::string& d : dirs_) out += (out.empty() ? "" : "/") + d;
    return out;
  }
  void adopt(const std::string& dir) {
    if (auto it = rules_.find(dir); it != rules_.end()) walk_.adopt(it->second);
  }
  // The deepest ignore file with a matching line decides.
  Verdict reference(const std::string& path, bool is_dir) const {
    std::vector<std::string> dirs = {""};
    for (const std::string& d : dirs_) dirs.push_back(dirs.back().empty() ? d : dirs.back() + "/" + d);
    for (auto dir = dirs.rbegin(); dir != dirs.rend(); ++dir) {
      auto it = rules_.find(*dir);
      if (it == rules_.end()) continue;
      const std::string_view whole = path;
      const std::string_view rel = dir->empty() ? whole : whole.substr(dir->size() + 1);
      const Verdict v = line_by_line(it->second, rel, is_dir);
      if (v != Verdict::none) return v;
    }
    return Verdict::none;
  }

  std::map<std::string, RuleSet> rules_;
  std::vector<std::string> dirs_;
  Nested walk_;
};

// Down each route, checking every directory passed, and back up, so that
// the states and indexes restored on the way up are used again by the next.
void walk_routes(const std::map<std::string, std::string>& files,
                 const std::vector<std::vector<std::string>>& routes) {
  NestedWalk walk(files);
  walk.check_entries();
  for (const auto& route : routes) {
    for (const std::string& name : route) {
      walk.enter(name);
      walk.check_entries();
    }
    for (size_t i = 0; i < route.size(); ++i) walk.leave();
    walk.check_entries();
  }
}

TEST(Nested, AgreesWithEveryLineOfEveryFileAbove) {
  walk_routes(ignore_files(), {{"a", "c", "d", "x", "y"},
                               {"a", "b", "c", "d"},
                               {"a", "c", "q", "d", "y", "e"},
                               {"out", "f", "keep"},
                               {"out", "out", "logs"},
                               {"logs", "a", "b"},
                               {"a", "c", "d", "d", "d"},
                               {"top", "a", "c"},
                               {"a", "c", "d", "x", "y"}});
}

TEST(Nested, IndexesTheFirstFileOnlyOnceASecondComes) {
  walk_routes(keyed_ignore_files(),
              {{"a", "c", "d"}, {"a", "b"}, {"out", "d", "x"}, {"y", "d"}, {"out", "c"}, {"a", "c"}, {"a"}});
}

// A deep walk steps only the `**` lines still alive, and leaving restores
// the ones that died on the way down.
TEST(Nested, DoubleStarLinesSurviveADeepRoundTrip) {
  const RuleSet rules = RuleSet::from_text("", "a/**/b/c\nz/**/c\n**/k/**/m\n");
  Nested walk;
  walk.adopt(rules);
  std::string path;
  for (int depth = 0; depth < 200; ++depth) {
    const std::string name = depth % 7 == 3 ? "k" : (depth == 0 ? "a" : "d");
    walk.enter(name);
    path += (path.empty() ? "" : "/") + name;
  }
  EXPECT_EQ(walk.match(path + "/m", false), Verdict::ignore);
  EXPECT_EQ(walk.match(path + "/c", false), Verdict::none);
  walk.enter("b");
  EXPECT_EQ(walk.match(path + "/b/c", false), Verdict::ignore);
  for (int depth = 0; depth < 201; ++depth) walk.leave();
  walk.enter("z");
  EXPECT_EQ(walk.match("z/c", false), Verdict::ignore);
  walk.enter("b");
  EXPECT_EQ(walk.match("z/b/c", false), Verdict::ignore);
  EXPECT_EQ(walk.match("z/b/m", false), Verdict::none);
}

// The filter of lines of no bucket: a class or `?` takes one UTF-8 character
// of one to four bytes, so byte lengths rule out nothing they could match.
TEST(NameFilter, AdmitsEveryNameItsPatternMatches) {
  const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
      {"f?", {"fa", "f\xC3\xA9", "f\xF0\x9F\x98\x80"}},
      {"[\xC3\xA9]x", {"\xC3\xA9x"}},
      {"a[b-d]c", {"abc", "adc"}},
      {"[!a]*", {"b", "\xC3\xA9", "bcd"}},
      {"?[0-9]", {"a1", "\xC3\xA9" "2"}},
      {"x*y?", {"xy1", "xaay\xC3\xA9"}},
  };
  for (const auto& [glob, names] : cases) {
    const RuleSet rules = RuleSet::from_text("", glob + "\n");
    for (const std::string& name : names) {
      EXPECT_EQ(rules.match(name, false), Verdict::ignore) << glob << " " << name;
      EXPECT_EQ(rules.match("d/" + name, false), Verdict::ignore) << glob << " d/" << name;
    }
  }
}

}  // namespace
}  // namespace tessan::gitignore
