// pnpm-workspace.yaml: the line reader and the scalar rules of its items.
#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "ecosystems/node/workspace/pnpm_workspace_yaml.h"

namespace tessan::ecosystems::node {
namespace {

using Strings = std::vector<std::string>;

// declares_packages is false only for texts with no root-level `packages` key. name becomes the
// test name through the lambda that closes INSTANTIATE_TEST_SUITE_P.
struct YamlCase {
  std::string name;
  std::string text;
  Strings patterns;
  Strings errors;
  bool declares_packages = true;
};

class PnpmWorkspaceYamlTest : public testing::TestWithParam<YamlCase> {};

TEST_P(PnpmWorkspaceYamlTest, PatternsAndErrors) {
  // Every row checks all three outputs, so a row with items and errors pins both.
  const PnpmWorkspaceYaml r = parse_pnpm_workspace_yaml(GetParam().text);
  EXPECT_EQ(r.patterns, GetParam().patterns);
  EXPECT_EQ(r.errors, GetParam().errors);
  EXPECT_EQ(r.declares_packages, GetParam().declares_packages);
}

// Expected patterns are always sorted and unique, so rows that list items in another order still
// expect this order.
const Strings kThree = {"apps/*", "libs/*", "tools"};

// Quotes and `#` comments are stripped, CR bytes trimmed, tabs allowed before items, and `---`,
// `...` and a byte order mark skipped. A flow list may span lines until its `]`, and one bad piece
// drops the whole list. Errors carry 1-based line numbers that count blank lines. A second
// `packages` key is reported but both keys' items count. A non-item line under the list is an
// error, yet later items still count. Another root key, or `-` with no space, ends a block list.
INSTANTIATE_TEST_SUITE_P(
    Lines, PnpmWorkspaceYamlTest,
    testing::Values(
        YamlCase{"indented_block_list", "packages:\n  - 'apps/*'\n  - \"libs/*\" # shared\n  - tools\n",
                 kThree, {}},
        YamlCase{"top_level_dashes", "packages:\n- 'apps/*'\n- \"libs/*\" # shared\n- tools", kThree, {}},
        YamlCase{"crlf_and_markers", "---\r\npackages:\r\n\r\n  # note\r\n  - tools\r\n  - libs/*\r\n...\r\n",
                 {"libs/*", "tools"}, {}},
        YamlCase{"stray_carriage_return_is_trimmed", "packages:\n  - a\r\r\n  -\rb\n", {"a", "b"}, {}},
        YamlCase{"tabs_indent_items", "packages:\n\t- a\n \t-\tb", {"a", "b"}, {}},
        YamlCase{"flow_list", "packages: ['apps/*', \"libs/*\", tools] # all", kThree, {}},
        YamlCase{"flow_list_empty", "packages: [ ]\n", {}, {}},
        YamlCase{"empty_flow_list_then_dashes_are_ignored", "packages: []\n- a\n  - b\n", {}, {}},
        YamlCase{"flow_list_trailing_comma", "packages: [apps/*,]", {"apps/*"}, {}},
        YamlCase{"flow_list_empty_item", "packages: [a,,b]", {}, {"line 1: workspace glob is empty"}},
        YamlCase{"flow_list_only_comma", "packages: [,]", {}, {"line 1: workspace glob is empty"}},
        YamlCase{"flow_list_unquoted_brackets_nest", "packages: [apps/[ab]*]", {"apps/[ab]*"}, {}},
        YamlCase{"flow_list_text_after_bracket", "packages: [a] x\n",
                 {}, {"line 1: only a YAML list is supported after `packages:`"}},
        YamlCase{"flow_list_over_lines", "packages: [\n  'apps/*',\n  \"libs/*\", # shared\n  tools\n]\n", kThree, {}},
        YamlCase{"flow_list_items_at_line_start", "packages: [\n'apps/*'\n, libs/*, tools]\nx: 1\n", kThree, {}},
        YamlCase{"flow_list_on_the_line_after_the_key", "packages:\n  # all\n  ['apps/*', libs/*,\n   tools]\n",
                 kThree, {}},
        YamlCase{"flow_list_over_lines_then_another_key",
                 "packages: [\n  a,\n]\nonlyBuiltDependencies:\n  - esbuild\n", {"a"}, {}},
        YamlCase{"flow_list_open_to_the_end", "packages: [\n  a,\nonlyBuiltDependencies:\n  - esbuild\n",
                 {}, {"line 1: unterminated flow sequence"}},
        YamlCase{"flow_list_bad_piece_names_its_line", "packages: [\n  a,\n  \"c\\x\",\n]",
                 {}, {"line 3: invalid double-quoted workspace glob: invalid escape at line 1 column 4"}},
        YamlCase{"flow_list_quote_open_at_line_end", "packages: [\n  'a,\n  b]\n",
                 {}, {"line 2: unterminated quoted scalar"}},
        YamlCase{"byte_order_mark", "\xEF\xBB\xBFpackages:\n  - a\n", {"a"}, {}},
        YamlCase{"flow_list_one_bad_piece_drops_all", "packages: [a, 'b', \"c\\x\"]\n",
                 {}, {"line 1: invalid double-quoted workspace glob: invalid escape at line 1 column 4"}},
        YamlCase{"flow_list_unterminated_quote", "packages: ['a, b]", {}, {"line 1: unterminated quoted scalar"}},
        YamlCase{"flow_list_comma_inside_quotes", "packages: ['a,b', \"c,d\"]", {"a,b", "c,d"}, {}},
        YamlCase{"scalar_value", "packages: apps/*",
                 {}, {"line 1: only a YAML list is supported after `packages:`"}},
        // pnpm takes a file of settings alone; it declares no workspace.
        YamlCase{"settings_only", "onlyBuiltDependencies:\n  - esbuild\ncatalog:\n  react: ^18\n", {}, {}, false},
        YamlCase{"empty_text", "", {}, {}, false},
        YamlCase{"indented_packages_key_is_not_the_root_key", "x:\n  packages:\n    - a\n", {}, {}, false},
        YamlCase{"duplicate_key_items_of_both_count", "packages:\n  - a\npackages:\n  - b\n",
                 {"a", "b"}, {"duplicate `packages` key at line 3"}},
        YamlCase{"non_item_under_list_keeps_the_list", "packages:\n  - a\n  foo: bar\n  - b\n",
                 {"a", "b"}, {"line 3: expected a `- <workspace glob>` list item"}},
        YamlCase{"another_key_ends_the_list", "packages:\n  - a\nonlyBuiltDependencies:\n  - esbuild\n", {"a"}, {}},
        YamlCase{"top_level_dash_without_space_ends_the_list", "packages:\n- a\n-b\n  - c\n", {"a"}, {}},
        YamlCase{"empty_dash_item", "packages:\n  -\n-\n", {}, {"line 2: workspace glob is empty",
                                                              "line 3: workspace glob is empty"}},
        YamlCase{"quoted_hash_and_doubled_quote", "packages:\n  - 'a#b'\n  - 'it''s'\n  - \"x\\\"#\" #c\n",
                 {"a#b", "it's", "x\"#"}, {}},
        YamlCase{"comment_needs_no_space", "packages:\n  - a#b\n", {"a"}, {}},
        YamlCase{"trailing_commas_dropped", "packages:\n  - a,,\n  - 'b',\n  - c , ,\n  - d ,\n",
                 {"a", "b", "c ,", "d"}, {}},
        YamlCase{"scalar_errors_carry_line_numbers",
                 "\n\npackages:\n  - 'open\n  - [a]\n  - {b: c}\n  - \"\"\n  - ''\n  - \"a\" x\n  - \"\\ud800\"\n",
                 {},
                 {"line 4: unterminated single-quoted workspace glob",
                  "line 5: unsupported YAML workspace glob construct",
                  "line 6: unsupported YAML workspace glob construct", "line 7: workspace glob is empty",
                  "line 8: workspace glob is empty",
                  "line 9: invalid double-quoted workspace glob: trailing characters at line 1 column 5",
                  "line 10: invalid double-quoted workspace glob: unexpected end of hex escape at line 1 "
                  "column 8"}},
        YamlCase{"sorted_and_unique", "packages:\n  - b\n  - a\n  - b\n", {"a", "b"}, {}}),
    [](const testing::TestParamInfo<YamlCase>& info) { return info.param.name; });

// Plain scalars are trimmed but keep inner spaces. Single quotes use '' for a quote, double quotes
// take backslash escapes, and trailing commas after the scalar are dropped.
TEST(YamlScalar, DecodesEachStyle) {
  struct Case {
    std::string_view text;
    std::string value;
  };
  const Case cases[] = {
      {"  plain/*  ", "plain/*"},
      {"'it''s'", "it's"},
      {"''''", "'"},
      {"\"a\\u00e9\\tb\"", "a\xC3\xA9\tb"},
      {"\"x\"  ,", "x"},
      {"a b", "a b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto r = parse_yaml_scalar(c.text);
    ASSERT_TRUE(std::holds_alternative<std::string>(r));
    EXPECT_EQ(std::get<std::string>(r), c.value);
  }
  EXPECT_EQ(std::get<ScalarError>(parse_yaml_scalar("'")).message, "unterminated single-quoted workspace glob");
  // Once the trailing comma is dropped, " , " has nothing left, so it counts as empty.
  EXPECT_EQ(std::get<ScalarError>(parse_yaml_scalar(" , ")).message, "workspace glob is empty");
  EXPECT_EQ(std::get<ScalarError>(parse_yaml_scalar("\"abc")).message,
            "invalid double-quoted workspace glob: EOF while parsing a string at line 1 column 4");
}

TEST(PnpmWorkspaceYaml, LargeHostileTextStaysLinear) {
  std::string text = "packages:\n";
  // Each line is a double quote and 50 backslashes with no closing quote, then one mebibyte
  // single-quoted item is left open. Every line gives one error, 20000 + 1, and none gives a
  // pattern.
  for (int i = 0; i < 20000; ++i) text += "  - \"" + std::string(50, '\\') + "\n";
  text += "  - '" + std::string(1 << 20, 'q') + "\n";
  const PnpmWorkspaceYaml r = parse_pnpm_workspace_yaml(text);
  EXPECT_TRUE(r.patterns.empty());
  EXPECT_EQ(r.errors.size(), 20001u);

  // A mebibyte on one line, as a closed flow list and as one left open.
  std::string items;
  // There are 2^17 items cycling through a0..a6, so after sorting and deduplication only 7
  // patterns remain.
  for (int i = 0; i < (1 << 17); ++i) items += "a" + std::to_string(i % 7) + ",";
  const PnpmWorkspaceYaml closed = parse_pnpm_workspace_yaml("packages: [" + items + "]");
  EXPECT_EQ(closed.patterns.size(), 7u);
  EXPECT_TRUE(closed.errors.empty());
  const PnpmWorkspaceYaml open = parse_pnpm_workspace_yaml("packages: [" + items + "\n" + items);
  EXPECT_TRUE(open.patterns.empty());
  EXPECT_EQ(open.errors, Strings{"line 1: unterminated flow sequence"});
}

}  // namespace
}  // namespace tessan::ecosystems::node
