// Literal settings of JavaScript configuration files, read from tokens:
// the exported object, a `defineConfig` callback's returned object, call
// arguments under a key, and every way a value stops being a literal.
#include "ecosystems/plan/config_literals.h"

#include <gtest/gtest.h>

namespace tessan::ecosystems::plan {
namespace {

// literal is nullopt when no plain value is read. uncertain marks a setting that is found but is
// computed, conflicting, escaped or cut off.
struct Case {
  std::string name;
  std::string text;
  std::vector<std::string_view> path;
  std::optional<std::string> literal;
  bool uncertain = false;
};

// gtest calls this to print a parameter, so only the row name appears in failure output.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class ConfigSettingTest : public ::testing::TestWithParam<Case> {};

TEST_P(ConfigSettingTest, Reads) {
  const Case& c = GetParam();
  const ConfigSetting setting = config_setting(c.text, c.path);
  EXPECT_EQ(setting.literal, c.literal);
  EXPECT_EQ(setting.uncertain, c.uncertain);
}

const std::vector<std::string_view> kOutDir = {"build", "outDir"};

// A shorthand key gives neither a literal nor uncertainty. Two different literals give the first
// one marked uncertain, while an identical literal twice is certain. A key under a different
// parent does not count, and text that is not JavaScript gives nothing.
INSTANTIATE_TEST_SUITE_P(
    Table, ConfigSettingTest,
    ::testing::Values(
        Case{"export_default", "export default { build: { outDir: 'www' } }", kOutDir, "www"},
        Case{"define_config_object",
             "import { defineConfig } from 'vite'\nexport default defineConfig({\n  plugins: [react()],\n"
             "  build: {\n    outDir: \"../server/static\",\n    sourcemap: true,\n  },\n})\n",
             kOutDir, "../server/static"},
        Case{"callback_returns_object",
             "export default defineConfig(({ mode }) => {\n  const env = loadEnv(mode, process.cwd())\n"
             "  return {\n    base: env.BASE,\n    build: { outDir: `build` },\n  }\n})\n",
             kOutDir, "build"},
        Case{"arrow_returns_object_in_parens", "export default defineConfig(() => ({ build: { 'outDir': 'x' } }))",
             kOutDir, "x"},
        Case{"module_exports_variable", "const config = { distDir: 'dist' }\nmodule.exports = config\n", {"distDir"},
             "dist"},
        Case{"typed_variable", "const nextConfig: NextConfig = { output: \"export\" };\nexport default nextConfig;",
             {"output"}, "export"},
        Case{"computed_value", "export default { build: { outDir: resolve(__dirname, 'out') } }", kOutDir,
             std::nullopt, true},
        Case{"conditional_value", "export default { build: { outDir: prod ? 'dist' : 'dev' } }", kOutDir,
             std::nullopt, true},
        Case{"concatenated_literal", "export default { build: { outDir: 'a' + suffix } }", kOutDir, std::nullopt,
             true},
        Case{"template_with_substitution", "export default { build: { outDir: `${root}/dist` } }", kOutDir,
             std::nullopt, true},
        Case{"shorthand", "const outDir = 'x'; export default { build: { outDir } }", kOutDir, std::nullopt, false},
        Case{"two_literals", "const a = { build: { outDir: 'one' } }; const b = { build: { outDir: 'two' } }",
             kOutDir, "one", true},
        Case{"same_literal_twice", "x({ build: { outDir: 'one' } }); y({ build: { outDir: 'one' } })", kOutDir,
             "one"},
        Case{"key_elsewhere_is_not_the_setting",
             "export default { plugins: [legacy({ build: { outDir: 'no' } })], server: { outDir: 'no' } }", kOutDir,
             std::nullopt},
        Case{"adapter_call_argument",
             "import adapter from '@sveltejs/adapter-static';\nexport default { kit: { adapter: adapter({ pages: "
             "'site', fallback: '404.html' }) } };",
             {"kit", "adapter", "pages"}, "site"},
        Case{"escaped_string_is_not_plain", "export default { build: { outDir: 'a\\u0062' } }", kOutDir,
             std::nullopt, true},
        Case{"not_javascript", "{\"build\": [}}}{{{ outDir: \x01\x02 'x", kOutDir, std::nullopt},
        Case{"unterminated", "export default { build: { outDir: 'dist", kOutDir, std::nullopt, true}));

TEST(ConfigSetting, DeepNestingAndLongInputStayBounded) {
  std::string deep(100000, '{');
  deep += "build: { outDir: 'x' }";
  deep += std::string(100000, '}');
  // 100000 unnamed nested braces leave no literal to read.
  EXPECT_FALSE(config_setting(deep, kOutDir).literal.has_value());
  std::string wide = "export default {";
  for (int i = 0; i < 50000; ++i) wide += " a" + std::to_string(i) + ": [1, {b: 'c'}],";
  wide += " build: { outDir: 'far' } }";
  // The setting after 50000 earlier keys is still found.
  EXPECT_EQ(config_setting(wide, kOutDir).literal, "far");
  // Many keys deep inside many brackets: each key is checked in bounded time.
  std::string keys(60000, '[');
  for (int i = 0; i < 60000; ++i) keys += "{outDir: 'x'},";
  // 60000 open brackets, each holding an outDir, report no setting present.
  EXPECT_FALSE(config_setting(keys, kOutDir).present());
}

TEST(ConfigSetting, LiteralsStartingWithAPrefix) {
  const std::string text =
      "import adapter from '@sveltejs/adapter-node';\nimport { vitePreprocess } from '@sveltejs/vite-plugin-svelte';";
  // Only string literals that begin with the prefix are returned, so
  // "@sveltejs/vite-plugin-svelte" is left out.
  EXPECT_EQ(literals_starting_with(text, "@sveltejs/adapter-"), std::vector<std::string>{"@sveltejs/adapter-node"});
}

}  // namespace
}  // namespace tessan::ecosystems::plan
