/*
 * Tests the diagnostic catalogue, the placeholder filler, the per-code constructors and the
 * sorting and deduplication of diagnostic lists. The catalogue test fixes the exact codes, their
 * order and that `entry` returns a reference into the catalogue itself. The constructor tests
 * check that each `tsNNN` helper takes its severity from the catalogue entry and builds its
 * message by filling that entry's template with `fill`. `make` and `of` are the lower-level
 * builders the constructors sit on: `make` stores what it is given, `of` fills from the catalogue.
 * The sort tests use the `at` and `describe` helpers to build many diagnostics and compare whole
 * lists as one string.
 */
#include "diag/diagnostics.h"

#include <gtest/gtest.h>

#include <set>

#include "model/internal_error.h"

namespace tessan::diag {
namespace {

// Comparing addresses proves that `entry` returns the catalogue's own element for each code, not a
// copy.
TEST(Catalogue, HoldsEveryCodeOnceInOrderWithAValidSeverity) {
  const std::vector<std::string_view> codes = {
      "TS100", "TS101", "TS102", "TS103", "TS104", "TS105", "TS106", "TS107", "TS108", "TS111",
      "TS112", "TS113", "TS114", "TS200", "TS201", "TS202", "TS203", "TS204", "TS300", "TS301", "TS302", "TS306",
      "TS307", "TS308", "TS309", "TS400", "TS401", "TS402", "TS500", "TS501", "TS502", "TS503",
      "TS504", "TS505", "TS506", "TS507", "TS508", "TS509", "TS600", "TS601", "TS602", "TS603",
      "TS700", "TS800", "TS801", "TS802"};
  // An ASSERT, so that a short catalogue stops the test before `catalogue()[i]` is read out of
  // range.
  ASSERT_EQ(catalogue().size(), codes.size());
  const std::set<std::string_view> severities = {"info", "warning", "error"};
  for (size_t i = 0; i < codes.size(); ++i) {
    EXPECT_EQ(catalogue()[i].code, codes[i]);
    EXPECT_TRUE(severities.count(catalogue()[i].severity)) << codes[i];
    EXPECT_EQ(&entry(codes[i]), &catalogue()[i]);
  }
}

// Looking up a code that is not in the catalogue throws rather than returning an empty entry.
TEST(Catalogue, UnknownCodeIsAnInternalError) { EXPECT_THROW(entry("TS999"), model::InternalError); }

struct FillCase {
  std::string_view tmpl;
  std::vector<std::string_view> args;
  std::string expected;
};

// Each bare `{}` takes the next argument, while `{0}` repeats the first without advancing. So with
// a and b, "{} then {0} then {}" gives "a then a then b". Other braces, stray or named, stay
// literal. Inserted text is not scanned again, extra arguments are ignored, and a trailing `{` is
// kept.
TEST(Fill, PlaceholdersTakeArgumentsInOrderAndZeroRepeatsTheFirst) {
  const FillCase cases[] = {
      {"a {} b {} c", {"1", "2"}, "a 1 b 2 c"},
      {"{}{}", {"x", "y"}, "xy"},
      {"use {} or \"{0}\"", {"m:app"}, "use m:app or \"m:app\""},
      {"{} then {0} then {}", {"a", "b"}, "a then a then b"},
      {"no placeholder", {"unused"}, "no placeholder"},
      {"brace { alone } and {x}", {}, "brace { alone } and {x}"},
      {"{}", {"{} stays literal"}, "{} stays literal"},
      {"trailing {", {}, "trailing {"},
  };
  for (const auto& c : cases) EXPECT_EQ(fill(c.tmpl, c.args), c.expected) << c.tmpl;
}

struct ConstructorCase {
  Diagnostic diagnostic;
  std::string_view code;
  std::string_view severity;
  std::string message;
};

// List arguments are joined with ", ", and numbers appear in decimal. The severity must equal both
// the expected text and the catalogue entry. The path is kept, and only TS200 carries a span.
TEST(Constructors, FillTheirTemplateWithTheCatalogueSeverityAndKeepThePath) {
  const Span span{2, 5, 2, 9};
  const ConstructorCase cases[] = {
      {ts101("p", {"fastapi", "flask"}), "TS101", "warning",
       "multiple primary technologies detected in one application: fastapi, flask"},
      {ts101("p", {"django"}), "TS101", "warning", "multiple primary technologies detected in one application: django"},
      {ts105("p", "api", "start"), "TS105", "info",
       "Node package `api` has a `start` script but no known framework; it is not reported as an application"},
      {ts111("p", "app.main:app"), "TS111", "info",
       "entrypoint app.main:app is resolvable statically but not discoverable by runtime conventions; suggest "
       "adding `[tool.fastapi] entrypoint = \"app.main:app\"` to pyproject.toml"},
      {ts112("p", "m:create"), "TS112", "warning",
       "factory-only entrypoint `m:create`: convention-based runners (fastapi run) call instances, not factories"},
      {ts200("p", "invalid syntax", span), "TS200", "error", "Python syntax error: invalid syntax"},
      {ts201("p", "bad key"), "TS201", "error", "pyproject.toml is not valid TOML: bad key"},
      {ts203("p", "trailing comma"), "TS203", "warning",
       "Node manifest or workspace metadata could not be parsed: trailing comma"},
      {ts302("p", "bad key"), "TS302", "warning", "Pipfile is not valid TOML: bad key"},
      {ts306("p", "poetry"), "TS306", "info", "non-uv package manager detected (poetry)"},
      {ts308("p", {"npm", "pnpm", "yarn"}), "TS308", "warning", "Node package manager is ambiguous: npm, pnpm, yarn"},
      {ts400("p", "packages/a"), "TS400", "error", "workspace member `packages/a` is missing a pyproject.toml"},
      {ts402("p", "libs/*"), "TS402", "warning", "workspace members glob `libs/*` matched nothing"},
      {ts505("p", "app"), "TS505", "warning", "entrypoint attribute `app` exists but does not look like an app object"},
      {ts506("p", "Django", "settings module `site.settings` not found under `src`"), "TS506", "warning",
       "Django application found but its entrypoint could not be resolved: settings module `site.settings` not found "
       "under `src`"},
      {ts507("p", "app:app", "Flask"), "TS507", "warning", "entrypoint `app:app` does not name a Flask application object"},
      {ts508("p", "$(x)", "not a module name or file path"), "TS508", "warning",
       "FLASK_APP `$(x)` names no importable Flask application: not a module name or file path"},
      {ts600("p", 2000, 33554432), "TS600", "info",
       "search for environment variables was cut short: at most 2000 files and 33554432 bytes are read per "
       "application"},
      {ts700("p", ".python-version 3.8"), "TS700", "warning", "contradictory Python version pins: .python-version 3.8"},
      {ts800("p", "gone"), "TS800", "error", "scan root is unavailable: gone"},
      {ts801("p", "denied"), "TS801", "warning", "filesystem entry was omitted: denied"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.diagnostic.code, c.code);
    EXPECT_EQ(c.diagnostic.severity, c.severity) << c.code;
    EXPECT_EQ(c.diagnostic.severity, entry(c.code).severity) << c.code;
    EXPECT_EQ(c.diagnostic.message, c.message) << c.code;
    EXPECT_EQ(c.diagnostic.path, std::optional<std::string>("p")) << c.code;
    EXPECT_EQ(c.diagnostic.span.has_value(), c.code == "TS200") << c.code;
  }
  // The span's fields are stored as given. An empty path stays a present empty string rather than
  // becoming absent.
  EXPECT_EQ(ts200("p", "x", span).span->end_col, 9u);
  EXPECT_EQ(ts101("", {}).path, std::optional<std::string>(""));
}

// `make` neither checks the code against the catalogue nor fills the template. `of` fills the
// catalogue template and leaves the path absent when none is passed.
TEST(Constructors, MakeStoresItsArgumentsUnchanged) {
  const Diagnostic d = make("TS999", "odd", "{} not filled", std::nullopt, Span{1, 2, 3, 4});
  EXPECT_EQ(d.code, "TS999");
  EXPECT_EQ(d.severity, "odd");
  EXPECT_EQ(d.message, "{} not filled");
  EXPECT_FALSE(d.path);
  EXPECT_EQ(d.span->end_line, 3u);
  EXPECT_EQ(of("TS500", {"web"}).message, "application_dir `web` does not exist");
  EXPECT_FALSE(of("TS500", {"web"}).path);
}

// Defaults to TS203, message m and severity warning, so each sort case spells out only the fields
// it varies.
Diagnostic at(std::optional<std::string> path, std::optional<Span> span, std::string code = "TS203",
              std::string message = "m", std::string severity = "warning") {
  return make(code, severity, std::move(message), std::move(path), span);
}

// Renders each diagnostic as path:span:code:message:severity, with - for an absent path or span.
// The path is quoted, so an empty path ('') stays distinct from an absent one (-).
std::string describe(const std::vector<Diagnostic>& list) {
  std::string out;
  for (const auto& d : list) {
    out += (d.path ? "'" + *d.path + "'" : std::string("-")) + ":" +
           (d.span ? std::to_string(d.span->start_line) + "." + std::to_string(d.span->start_col) + "-" +
                         std::to_string(d.span->end_line) + "." + std::to_string(d.span->end_col)
                   : std::string("-")) +
           ":" + d.code + ":" + d.message + ":" + d.severity + " ";
  }
  return out;
}

struct SortCase {
  const char* name;
  std::vector<Diagnostic> input;
  std::string expected;
};

// The order is path, then span start, then code, then message. An absent path sorts first, and an
// absent span sorts first within a path. Lines compare as numbers, so 9 comes before 10. Paths
// compare by bytes: B (0x42) precedes a (0x61), and a < a/b < ab because / (0x2F) is below b.
// Duplicates match on path, span, code and message, with severity ignored, and the first one is
// kept. A span's end is not a sort key but does count for duplicates. So in l9end, l9, l9end the
// third is dropped even though it is not adjacent to the first.
TEST(SortAndDedup, OrdersByPathLineColumnCodeMessageAndDropsRepeats) {
  const Span l9{9, 1, 9, 2}, l10{10, 1, 10, 2}, l9c5{9, 5, 9, 6}, l9end{9, 1, 12, 2};
  const SortCase cases[] = {
      {"no path first, then no span first",
       {at("a", std::nullopt), at(std::nullopt, l9), at(std::nullopt, std::nullopt)},
       "-:-:TS203:m:warning -:9.1-9.2:TS203:m:warning 'a':-:TS203:m:warning "},
      {"numeric lines and columns",
       {at("f", l10), at("f", l9c5), at("f", l9)},
       "'f':9.1-9.2:TS203:m:warning 'f':9.5-9.6:TS203:m:warning 'f':10.1-10.2:TS203:m:warning "},
      {"byte-wise paths, prefix first",
       {at("ab", std::nullopt), at("a/b", std::nullopt), at("a", std::nullopt), at("B", std::nullopt),
        at("\xc3\xa9", std::nullopt)},
       "'B':-:TS203:m:warning 'a':-:TS203:m:warning 'a/b':-:TS203:m:warning 'ab':-:TS203:m:warning "
       "'\xc3\xa9':-:TS203:m:warning "},
      {"same path: code then message, both kept",
       {at("p", std::nullopt, "TS203", "zeta"), at("p", std::nullopt, "TS203", "alpha"),
        at("p", std::nullopt, "TS202", "zz")},
       "'p':-:TS202:zz:warning 'p':-:TS203:alpha:warning 'p':-:TS203:zeta:warning "},
      {"duplicates collapse to the first, severity ignored",
       {at("p", std::nullopt, "TS202", "m", "warning"), at("p", std::nullopt, "TS202", "m", "error"),
        at("p", std::nullopt, "TS202", "m", "info")},
       "'p':-:TS202:m:warning "},
      {"spans differing only in their end both stay, in input order; a repeat between them goes",
       {at("p", l9end), at("p", l9), at("p", l9end)},
       "'p':9.1-12.2:TS203:m:warning 'p':9.1-9.2:TS203:m:warning "},
      {"absent span and empty-position span are not duplicates",
       {at("p", Span{0, 0, 0, 0}), at("p", std::nullopt)},
       "'p':0.0-0.0:TS203:m:warning 'p':-:TS203:m:warning "},
      {"absent path and empty path sort together but both stay; a repeat between them goes",
       {at("", std::nullopt), at(std::nullopt, std::nullopt), at("", std::nullopt)},
       "'':-:TS203:m:warning -:-:TS203:m:warning "},
      {"empty list", {}, ""},
  };
  // Sorting the result a second time must change nothing.
  for (const auto& c : cases) {
    std::vector<Diagnostic> list = c.input;
    sort_and_dedup(list);
    EXPECT_EQ(describe(list), c.expected) << c.name;
    std::vector<Diagnostic> again = list;
    sort_and_dedup(again);
    EXPECT_EQ(describe(again), describe(list)) << c.name << " (idempotent)";
  }
}

// The two TS202 entries are separated by q in the input. After sorting by path they fall together,
// and one of them is dropped.
TEST(SortAndDedup, NonAdjacentDuplicatesAreRemovedAfterSorting) {
  const Diagnostic ts202 = of("TS202", {}, "pyproject.toml");
  std::vector<Diagnostic> list = {ts202, at("q", std::nullopt), ts202};
  sort_and_dedup(list);
  EXPECT_EQ(list.size(), 2u);
}

}  // namespace
}  // namespace tessan::diag
