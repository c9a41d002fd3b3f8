// Technology signals of one package, from its manifest and file names.
#include <gtest/gtest.h>

#include <algorithm>

#include "ecosystems/node/frameworks/collect.h"
#include "ecosystems/node/frameworks/signal_map.h"

namespace tessan::ecosystems::node::frameworks {
namespace {

using Texts = std::vector<std::string>;

// Designated initializers let each test fill only the groups it needs and leave the rest empty.
struct Input {
  StringMap dependencies = {};
  StringMap dev_dependencies = {};
  StringMap optional_dependencies = {};
  std::vector<std::string> direct = {};  ///< direct files, in path order
  std::vector<std::string> own = {};     ///< own files, in path order
  // Path of the package's index.html when it has one; nullopt means none.
  std::optional<std::string> index_html = std::nullopt;
};

// The signals, and the language summary spelled out while the paths it
// views live.
struct Collected : PackageSignals {
  Texts language_summary;
};

// Copies Input into a manifest and file listing, then runs collect_signals. It turns every view
// into `files` into owned text before `files` dies at return: the summary is copied and its
// evidence cleared, the language signals are appended, and the TypeScript and JavaScript lists are
// cleared.
Collected collect(const Input& in) {
  PackageManifest manifest;
  manifest.dependencies = in.dependencies;
  manifest.dev_dependencies = in.dev_dependencies;
  manifest.optional_dependencies = in.optional_dependencies;
  PackageFiles files;
  for (const auto& p : in.direct) files.direct_files.push_back(p);
  for (const auto& p : in.own) files.own_files.push_back(p);
  files.index_html = in.index_html;
  // The base part comes from collect_signals; language_summary starts empty and is filled next.
  Collected out{collect_signals(manifest, files), {}};
  out.language_summary.assign(out.languages.evidence.begin(), out.languages.evidence.end());
  // Cleared because these views point into `files`, which is destroyed when collect returns.
  out.languages.evidence.clear();
  // The language signals, spelled out while the paths they view live, in
  // name order with the others.
  for (RawTechnologySignal& language : language_signals(out.languages)) out.signals.push_back(std::move(language));
  // Sorting by name alone interleaves the language signals with the rest, so "javascript/language"
  // lands before "react/ui".
  std::sort(out.signals.begin(), out.signals.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
  // Same reason as the evidence: these lists view paths in `files`.
  out.languages.typescript.clear();
  out.languages.javascript.clear();
  return out;
}

/// "name/kind: evidence, evidence" per signal, in signal order.
Texts describe(const std::vector<RawTechnologySignal>& signals) {
  Texts out;
  for (const auto& s : signals) {
    // Each evidence text follows a space after the colon, giving lines such as "react/ui:
    // dependencies:react@18".
    std::string line = s.name + "/" + s.kind + ":";
    for (const auto& e : s.evidence) line += " " + e;
    out.push_back(line);
  }
  return out;
}

// Evidence ends sorted and without repeats whatever the order of adding. For example, singles "b"
// and "d" followed by the list "a","b","c" yield "a b c d".
TEST(SignalMap, EvidenceInByteOrderWithoutRepeatsHoweverAdded) {
  using Views = std::vector<std::string_view>;
  struct Case {
    const char* what;
    Texts singles;  ///< added one by one first
    Views list;     ///< then added together
  };
  const Case cases[] = {
      {"sorted list alone", {}, {"a", "b", "c"}},
      {"unsorted list with repeats", {}, {"c", "a", "b", "a"}},
      {"singles out of order and repeated", {"c", "a", "c", "b"}, {}},
      {"list after singles", {"b", "d"}, {"a", "b", "c"}},
  };
  for (const Case& c : cases) {
    SignalMap map;
    for (const std::string& text : c.singles) add_signal(map, "x", "ui", text);
    add_signals(map, "x", "framework", c.list);
    auto signals = classify_technologies(std::move(map));
    ASSERT_EQ(signals.size(), 1u) << c.what;
    // The kind from the first add stays: the singles use "ui", so only a case with no singles
    // keeps the list's "framework".
    EXPECT_EQ(signals[0].kind, c.singles.empty() ? "framework" : "ui") << c.what;
    // Expected evidence is the sorted, de-duplicated union of both inputs.
    Texts expected(c.singles.begin(), c.singles.end());
    expected.insert(expected.end(), c.list.begin(), c.list.end());
    std::sort(expected.begin(), expected.end());
    expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
    EXPECT_EQ(signals[0].evidence, expected) << c.what;
  }
}

// Each row yields one signal, named by its table name rather than the package name, with kind
// fixed by the row. For example, @inertiajs/vue3 gives "inertia/integration". Signals come out in
// name order.
TEST(Signals, EveryDependencyRowOfTheTable) {
  auto out = collect({.dependencies = {{"astro", "4"},
                                       {"next", "14"},
                                       {"nuxt", "3"},
                                       {"@remix-run/dev", "2"},
                                       {"@solidjs/start", "1"},
                                       {"@sveltejs/kit", "2"},
                                       {"react", "18"},
                                       {"vue", "3"},
                                       {"svelte", "4"},
                                       {"solid-js", "1"},
                                       {"@inertiajs/vue3", "1"}}});
  EXPECT_EQ(describe(out.signals), (Texts{
                                       "astro/framework: dependencies:astro@4",
                                       "inertia/integration: dependencies:@inertiajs/vue3@1",
                                       "nextjs/framework: dependencies:next@14",
                                       "nuxt/framework: dependencies:nuxt@3",
                                       "react/ui: dependencies:react@18",
                                       "remix/framework: dependencies:@remix-run/dev@2",
                                       "solid-js/ui: dependencies:solid-js@1",
                                       "solidstart/framework: dependencies:@solidjs/start@1",
                                       "svelte/ui: dependencies:svelte@4",
                                       "sveltekit/framework: dependencies:@sveltejs/kit@2",
                                       "vue/ui: dependencies:vue@3",
                                   }));
}

// "React" in dependencies wins over "react" in devDependencies and keeps its capital letter in the
// evidence. vite in devDependencies likewise wins over its optionalDependencies entry.
TEST(Signals, DependencyLookupIgnoresCaseKeepsSpellingAndPrefersDependencies) {
  auto out = collect({.dependencies = {{"React", "^18"}},
                      .dev_dependencies = {{"react", "^17"}, {"vite", "^5.0.0"}},
                      .optional_dependencies = {{"vite", "^4"}}});
  EXPECT_EQ(describe(out.signals),
            (Texts{"react/ui: dependencies:React@^18", "vite/build-tool: devDependencies:vite@^5.0.0"}));
  // Any package of a row, in any group, counts in any case.
  auto later_word = collect({.optional_dependencies = {{"@VuePress/CLI", "2"}}});
  EXPECT_EQ(describe(later_word.signals), (Texts{"vuepress/framework: optionalDependencies:@VuePress/CLI@2"}));
}

// Each package here only shares a prefix or scope with a table row, so rows match whole package
// names only.
TEST(Signals, LookalikePackagesMakeNoSignal) {
  auto out = collect({.dependencies = {{"react-dom", "18"}, {"next-auth", "4"}, {"@vitejs/plugin-react", "4"},
                                       {"preact-render-to-string", "6"}, {"@remix-run/react", "2"},
                                       {"express-session", "1"}, {"@angular/common", "19"}, {"koa-router", "13"},
                                       {"@nestjs/common", "11"}, {"@docusaurus/preset-classic", "3"}}});
  EXPECT_TRUE(out.signals.empty());
}

// Config files are recorded, sorted, in config_files, but without a dependency they add no
// framework signal.
TEST(Signals, ConfigFileAloneMakesNoFrameworkSignal) {
  auto out = collect({.direct = {"next.config.js", "astro.config.mjs", "svelte.config.js"}});
  EXPECT_TRUE(out.signals.empty());
  EXPECT_EQ(out.config_files, (Texts{"astro.config.mjs", "next.config.js", "svelte.config.js"}));
}

// All three packages fold into one signal. The evidence sorts byte-wise, so "dependencies:"
// entries precede "devDependencies:".
TEST(Signals, TanStackStartOneSignalForAllThreePackages) {
  auto out = collect({.dependencies = {{"@tanstack/react-start", "1"}, {"@tanstack/start", "1"}},
                      .dev_dependencies = {{"@tanstack/solid-start", "1"}}});
  EXPECT_EQ(describe(out.signals),
            (Texts{"tanstack-start/framework: dependencies:@tanstack/react-start@1 dependencies:@tanstack/start@1 "
                   "devDependencies:@tanstack/solid-start@1"}));
}

// A Vite config alone still makes a build-tool signal with "config:" evidence, but standalone
// needs the dependency as well.
TEST(Vite, ConfigWithoutDependencyIsSignalButNotStandalone) {
  auto out = collect({.direct = {"web/index.html", "web/vite.config.ts"}, .index_html = "web/index.html"});
  EXPECT_EQ(describe(out.signals), (Texts{"vite/build-tool: config:web/vite.config.ts"}));
  EXPECT_FALSE(out.vite.standalone);
  EXPECT_FALSE(out.vite.has_dependency);
  EXPECT_TRUE(out.vite.has_index_html);
  EXPECT_EQ(out.vite.config_files, (Texts{"web/vite.config.ts"}));
}

// The dependency plus index.html make the package standalone, which adds "marker:" and
// "qualification:standalone" evidence beside the config and dependency.
TEST(Vite, DependencyWithIndexHtmlIsStandalone) {
  auto out = collect({.dev_dependencies = {{"vite", "^5.0.0"}},
                      .direct = {"index.html", "package.json", "vite.config.mjs"},
                      .index_html = "index.html"});
  EXPECT_EQ(describe(out.signals), (Texts{"vite/build-tool: config:vite.config.mjs devDependencies:vite@^5.0.0 "
                                          "marker:index.html qualification:standalone"}));
  EXPECT_TRUE(out.vite.standalone);
}

TEST(Vite, DependencyWithoutIndexHtmlIsNotStandalone) {
  auto out = collect({.dev_dependencies = {{"vite", "^5.0.0"}}});
  EXPECT_EQ(describe(out.signals), (Texts{"vite/build-tool: devDependencies:vite@^5.0.0"}));
  EXPECT_FALSE(out.vite.standalone);
}

// Only exact lower-case names with a known script extension count, plus jsconfig.json and
// tsconfig.json. So vite.config.json, the .bak copy, vitest, Vite. and tsconfig.app.json are left
// out.
TEST(Vite, ConfigFileNames) {
  auto out = collect({.direct = {"jsconfig.json", "next.config.cjs", "nuxt.config.ts", "remix.config.js",
                                 "tsconfig.app.json", "tsconfig.json", "vite.config.json", "vite.config.mts",
                                 "vite.config.ts.bak", "vitest.config.ts", "Vite.config.ts"}});
  EXPECT_EQ(out.config_files, (Texts{"jsconfig.json", "next.config.cjs", "nuxt.config.ts", "remix.config.js",
                                     "tsconfig.json", "vite.config.mts"}));
  // vite.config_files keeps only Vite's own configs from the broader list.
  EXPECT_EQ(out.vite.config_files, (Texts{"vite.config.mts"}));
}

// Only the final suffix of the file name counts, in any case. ".jsx" and ".CJS" are JavaScript;
// ".d.ts", ".cts" and ".TSX" are TypeScript; "src.ts/notes", ".tsxx", ".json" and "typescript" are
// neither. The dependency adds "dependency:typescript" under its lower-case name, and with both
// languages present the primary is typescript.
TEST(Languages, OwnFilesConfigsAndTypescriptDependency) {
  auto out = collect({.dev_dependencies = {{"TypeScript", "^5"}},
                      .direct = {"app/jsconfig.json", "app/tsconfig.json"},
                      // Only the last suffix counts, whatever its case and
                      // however short the name before it.
                      .own = {"app/.jsx", "app/src.ts/notes", "app/src/App.TSX", "app/src/env.d.ts",
                              "app/src/main.mjs", "app/src/x.json", "app/src/x.tsxx", "app/src/y.cts",
                              "app/tool.CJS", "app/typescript"}});
  EXPECT_EQ(out.languages.primary, "typescript");
  EXPECT_TRUE(out.languages.has_typescript && out.languages.has_javascript);
  EXPECT_EQ(describe(out.signals),
            (Texts{"javascript/language: app/.jsx app/jsconfig.json app/src/main.mjs app/tool.CJS",
                   "typescript/language: app/src/App.TSX app/src/env.d.ts app/src/y.cts app/tsconfig.json "
                   "dependency:typescript"}));
}

// With only JavaScript the primary is javascript; with no source files it is nullopt and no
// language signal is made.
TEST(Languages, JavascriptOnlyAndNone) {
  auto js = collect({.own = {"index.js"}});
  EXPECT_EQ(js.languages.primary, "javascript");
  EXPECT_FALSE(js.languages.has_typescript);
  auto none = collect({.own = {"README.md"}});
  EXPECT_EQ(none.languages.primary, std::nullopt);
  EXPECT_TRUE(none.signals.empty());
}

// 30 TypeScript files then 5 JavaScript. The summary takes all 30 TypeScript texts first, then
// fills the last 2 of its 32 slots with a0.js and a1.js, and sorts the result.
TEST(Languages, SummaryEvidenceKeepsTheFirst32TypescriptFirst) {
  Input in;
  for (int i = 0; i < 30; ++i) in.own.push_back("src/t" + std::to_string(100 + i) + ".ts");
  for (int i = 0; i < 5; ++i) in.own.push_back("a" + std::to_string(i) + ".js");
  auto out = collect(in);
  ASSERT_EQ(out.language_summary.size(), 32u);
  // Two JavaScript texts make the cut; sorting puts them first.
  EXPECT_EQ(out.language_summary[0], "a0.js");
  EXPECT_EQ(out.language_summary[1], "a1.js");
  EXPECT_EQ(out.language_summary[2], "src/t100.ts");
  EXPECT_TRUE(std::is_sorted(out.language_summary.begin(), out.language_summary.end()));
  // The signals themselves keep every text.
  EXPECT_EQ(out.signals[0].evidence.size(), 5u);
  EXPECT_EQ(out.signals[1].evidence.size(), 30u);
}

// Adapters are the names after "@inertiajs/" of adapter packages, sorted. The packages list every
// counted package, and the Vite plugin alone makes Inertia present. The legacy packages in the
// last case count for nothing.
TEST(Inertia, AdaptersPackagesAndPlugin) {
  auto out = collect({.dependencies = {{"@inertiajs/vue3", "1"}, {"@inertiajs/react", "1"}},
                      .dev_dependencies = {{"@inertiajs/vite", "1"}}});
  EXPECT_EQ(out.inertia.adapters, (Texts{"react", "vue3"}));
  EXPECT_EQ(out.inertia.packages, (Texts{"@inertiajs/react", "@inertiajs/vite", "@inertiajs/vue3"}));
  EXPECT_TRUE(out.inertia.has_vite_plugin);
  EXPECT_TRUE(out.inertia.present);

  auto plugin_only = collect({.dev_dependencies = {{"@inertiajs/vite", "1"}}});
  EXPECT_TRUE(plugin_only.inertia.present);
  EXPECT_TRUE(plugin_only.inertia.adapters.empty());

  auto legacy = collect({.dependencies = {{"@inertiajs/inertia", "0.11"}, {"@inertiajs/vue2", "1"}}});
  EXPECT_FALSE(legacy.inertia.present);
  EXPECT_TRUE(legacy.signals.empty());
}

// A match needs exactly "<name>.config." followed by one of these six extensions; anything before,
// after or in between fails.
TEST(ConfigPrefix, Extensions) {
  for (const char* ext : {"js", "mjs", "cjs", "ts", "mts", "cts"}) {
    EXPECT_TRUE(matches_config_prefix(std::string("vite.config.") + ext, "vite")) << ext;
  }
  for (const char* name : {"vite.config.", "vite.config.jsx", "vite.config", "vite.configs.js", "xvite.config.js",
                           "vite.config.js.map"}) {
    EXPECT_FALSE(matches_config_prefix(name, "vite")) << name;
  }
}

}  // namespace
}  // namespace tessan::ecosystems::node::frameworks
