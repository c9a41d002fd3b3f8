/*
 * Checks that resolve_application_dir turns a requested application directory into a filter path
 * inside the file set, or into a TS500 or TS501 diagnostic. The request is read relative to
 * scan_origin and normalized: back slashes, "./", doubled slashes and inner ".." steps are folded
 * away. Every table case runs against the same small disk listing. TS500 marks a path that stays
 * inside the root but names no directory of the listing; TS501 marks one that is absolute, has a
 * drive letter, climbs out of the root or, like "..data", begins with two dots.
 */
#include "scan/application_dir.h"

#include <gtest/gtest.h>

namespace tessan::scan {
namespace {

// An empty filter means the whole root was chosen; an empty code means no diagnostic is expected.
struct Case {
  std::string requested;
  std::string scan_origin;
  std::optional<std::string> filter;  // expected filter, or
  std::string code;                   // the expected diagnostic
};

// Names the failing case by its request and origin instead of a byte dump.
void PrintTo(const Case& c, std::ostream* os) { *os << '"' << c.requested << "\" from " << c.scan_origin; }

class ApplicationDirTest : public ::testing::TestWithParam<Case> {};

TEST_P(ApplicationDirTest, Resolves) {
  const Case& c = GetParam();
  const auto files = fileset::FileSet::disk(
      "/unused", {{"pyproject.toml", 1}, {"packages/api/pyproject.toml", 1}, {"packages/api/sub/m.py", 1},
                  {"web/index.js", 1}, {"..data/x", 1}},
      {}, false, false);
  const ApplicationDirOutcome outcome = resolve_application_dir(c.requested, c.scan_origin, *files);
  EXPECT_EQ(outcome.filter, c.filter);
  if (c.code.empty()) {
    EXPECT_FALSE(outcome.diagnostic.has_value());
  } else {
    ASSERT_TRUE(outcome.diagnostic.has_value());
    EXPECT_EQ(outcome.diagnostic->code, c.code);
    // The message must quote the request exactly as given, in backticks, and the diagnostic
    // carries no file path.
    EXPECT_NE(outcome.diagnostic->message.find("`" + c.requested + "`"), std::string::npos);
    EXPECT_FALSE(outcome.diagnostic->path.has_value());
  }
}

// Cases such as "web/../.." show that ".." steps are resolved before the root check, so only a net
// climb out is refused.
INSTANTIATE_TEST_SUITE_P(
    Table, ApplicationDirTest,
    ::testing::Values(
        // From the effective root.
        Case{"", ".", "", ""}, Case{".", ".", "", ""}, Case{"web", ".", "web", ""}, Case{"./web//", ".", "web", ""},
        Case{"web\\", ".", "web", ""}, Case{"packages\\api", ".", "packages/api", ""},
        Case{"web/../packages/api", ".", "packages/api", ""}, Case{"packages", ".", "packages", ""},
        Case{"pack", ".", std::nullopt, "TS500"}, Case{"web/index.js", ".", std::nullopt, "TS500"},
        Case{"../x", ".", std::nullopt, "TS501"}, Case{"/srv/app", ".", std::nullopt, "TS501"},
        Case{"\\srv", ".", std::nullopt, "TS501"}, Case{"C:/app", ".", std::nullopt, "TS501"},
        Case{"C:\\app", ".", std::nullopt, "TS501"}, Case{"..data", ".", std::nullopt, "TS501"},
        Case{"web/../..", ".", std::nullopt, "TS501"},
        // From a workspace member: relative to where the scan started.
        Case{".", "packages/api", "packages/api", ""}, Case{"", "packages/api", "packages/api", ""},
        Case{"sub", "packages/api", "packages/api/sub", ""}, Case{"web", "packages/api", std::nullopt, "TS500"},
        Case{"../web", "packages/api", std::nullopt, "TS501"}));

// With no files even the empty request, which otherwise selects the root, gets TS500.
TEST(ApplicationDir, EmptyFileSetHasNoRoot) {
  const auto files = fileset::FileSet::disk("/unused", {}, {}, false, false);
  EXPECT_EQ(resolve_application_dir("", ".", *files).diagnostic->code, "TS500");
}

}  // namespace
}  // namespace tessan::scan
