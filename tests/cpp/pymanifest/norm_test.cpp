/*
 * Checks three helpers of the Python manifest code against tables of inputs and expected results.
 * Package names are normalized, requirement lines are split into name, extras and rest or refused,
 * and a requirement line is turned into a declared dependency. Each table row is reported with its
 * input on failure, so a single broken case shows by name.
 */
#include <gtest/gtest.h>

#include "ecosystems/python/manifest.h"
#include "ecosystems/python/norm.h"

namespace tessan::ecosystems::python {
namespace {

// Runs of `.`, `_` and `-` become one `-`, such runs at either end are dropped, and ASCII capitals
// are lowered: "A__B--C..D" gives "a-b-c-d" and "--" gives the empty string.
TEST(NormalizeName, Table) {
  const std::pair<std::string, std::string> cases[] = {
      {"Django", "django"},
      {"ruamel.yaml", "ruamel-yaml"},
      {"Flask_SQLAlchemy", "flask-sqlalchemy"},
      {"A__B--C..D", "a-b-c-d"},
      {"zope..interface", "zope-interface"},
      {"-x-", "x"},
      {"_private_", "private"},
      {"--", ""},
      {"", ""},
      {"\xc3\x9cn\xc3\xaf" "code", "\xc3\x9cn\xc3\xaf" "code"},  // capitals outside ASCII keep their case
      {"a b", "a b"},                                     // not trimmed, spaces kept
  };
  for (const auto& [input, expected] : cases) EXPECT_EQ(norm::normalize_name(input), expected) << input;
}

// The expected name is normalized, the extras are as written but trimmed, and `rest` is whatever
// follows the name and extras.
struct SplitCase {
  std::string input;
  std::string name;
  std::vector<std::string> extras;
  std::string rest;
};

// An unclosed bracket stays in the rest ("foo [bar"), empty extras vanish ("foo[,]"), a trailing
// `_` leaves the name ("foo_"), and a second `]` is left to the rest ("a[x]]").
TEST(SplitRequirement, Accepted) {
  const SplitCase cases[] = {
      {"requests[security, socks ]>=2.8; python_version>='3'", "requests", {"security", "socks"},
       ">=2.8; python_version>='3'"},
      {"  Flask \t", "flask", {}, ""},
      {"foo [bar", "foo", {}, "[bar"},
      {"foo[,]", "foo", {}, ""},
      {"foo [ B , a, B ] ==1", "foo", {"B", "a", "B"}, "==1"},  // order kept, no folding, no de-duplication
      {"pkg@file:///tmp/p.whl", "pkg", {}, "@file:///tmp/p.whl"},
      {"name;", "name", {}, ";"},
      {"foo_ >=1", "foo", {}, ">=1"},
      {"numpy (>=1.20)", "numpy", {}, "(>=1.20)"},
      {"Django~=4.2", "django", {}, "~=4.2"},
      {"x!=1", "x", {}, "!=1"},
      {"1pkg", "1pkg", {}, ""},
      {"a[x]]", "a", {"x"}, "]"},
  };
  for (const auto& c : cases) {
    const auto split = norm::split_requirement(c.input);
    ASSERT_TRUE(split) << c.input;
    EXPECT_EQ(split->name, c.name) << c.input;
    EXPECT_EQ(split->extras, c.extras) << c.input;
    EXPECT_EQ(split->rest, c.rest) << c.input;
  }
}

// Refused: blank lines, comments, pip options, paths, URLs, a `#` fragment, non-ASCII names,
// commas, slashes, quotes and a leading underscore.
TEST(SplitRequirement, Refused) {
  for (const char* input : {"", "   ", "# comment", "-e .", "--hash=sha256:abc", "-r other.txt", "./local/pkg", ".",
                            "git+ssh://git/repo.git", "pkg#egg=pkg", "caf\xc3\xa9>=1", "name,other", "a/b", "\"quoted\"",
                            "_private"}) {
    EXPECT_FALSE(norm::split_requirement(input)) << input;
  }
}

// The raw text is the line without surrounding spaces. The rest is split at `;` into specifier and
// markers, each trimmed. Group and path are kept as given, and no span is recorded.
TEST(Declared, SplitsSpecifierAndMarkers) {
  const auto dep = manifest::declared("  requests[security, socks ]>=2.8; python_version>='3' ", "project", "a/req.txt");
  ASSERT_TRUE(dep);
  EXPECT_EQ(dep->name, "requests");
  EXPECT_EQ(dep->raw, "requests[security, socks ]>=2.8; python_version>='3'");
  EXPECT_EQ(dep->specifier, ">=2.8");
  EXPECT_EQ(dep->markers, "python_version>='3'");
  EXPECT_EQ(dep->extras, (std::vector<std::string>{"security", "socks"}));
  EXPECT_EQ(dep->group, "project");
  EXPECT_EQ(dep->source.path, "a/req.txt");
  EXPECT_FALSE(dep->source.span);
}

// Markers are absent when the text has no `;`, and an empty string when `;` ends it.
TEST(Declared, MarkersPresentExactlyWhenASemicolonOccurs) {
  const auto bare = manifest::declared("Flask", "g", "p");
  ASSERT_TRUE(bare);
  EXPECT_EQ(bare->specifier, "");
  EXPECT_FALSE(bare->markers);

  const auto empty = manifest::declared("name;", "g", "p");
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->specifier, "");
  EXPECT_EQ(empty->markers, "");

  // A plain search: a ";" inside a URL starts the markers.
  const auto url = manifest::declared("pkg @ https://h/x;y", "g", "p");
  ASSERT_TRUE(url);
  EXPECT_EQ(url->specifier, "@ https://h/x");
  EXPECT_EQ(url->markers, "y");

  EXPECT_FALSE(manifest::declared("-e .", "g", "p"));
}

}  // namespace
}  // namespace tessan::ecosystems::python
