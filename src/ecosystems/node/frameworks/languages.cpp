#include "ecosystems/node/frameworks/languages.h"

#include <algorithm>
#include <cstdint>

#include "lib/text/sorted_runs.h"
#include "lib/text/utf8.h"

namespace tessan::ecosystems::node::frameworks {
namespace {

// How many language texts the package keeps as its summary evidence.
constexpr size_t kSummaryEvidence = 32;

/// The language a source file is written in by its last suffix (ASCII case
/// ignored), or none. Every suffix starts at the path's last dot.
enum class Source { kNone, kTypeScript, kJavaScript };

Source source_language(std::string_view path) {
  const size_t dot = path.rfind('.');
  if (dot == std::string_view::npos) return Source::kNone;
  const size_t n = path.size() - dot - 1;
  if (n < 2 || n > 3) return Source::kNone;
  // The suffix, lowered, as one number: one comparison per known suffix.
  uint32_t suffix = 0;
  for (size_t i = 0; i < n; ++i) suffix = suffix << 8 | static_cast<unsigned char>(text::ascii_lower(path[dot + 1 + i]));
  constexpr auto code = [](std::string_view e) {
    uint32_t c = 0;
    for (char ch : e) c = c << 8 | static_cast<unsigned char>(ch);
    return c;
  };
  switch (suffix) {
    // Declaration files (.d.ts) are TypeScript through their last suffix.
    case code("ts"):
    case code("tsx"):
    case code("mts"):
    case code("cts"): return Source::kTypeScript;
    case code("js"):
    case code("jsx"):
    case code("mjs"):
    case code("cjs"): return Source::kJavaScript;
    default: return Source::kNone;
  }
}

/// Sorts `texts` in byte order and drops repeats. Own files come in path
/// order and make up nearly all of them, the configuration file and the
/// dependency text following: a run or two to merge.
void sort_unique(std::vector<std::string_view>& texts) {
  text::sort_runs(texts.begin(), texts.end(), std::less<>());
  texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
}

}  // namespace

RawLanguageSignals detect_languages(const PackageManifest& manifest, const PackageFiles& files) {
  // Most own files of a package are sources of one language or the other.
  const size_t most = files.own_files.size() + files.direct_files.size() + 1;
  std::vector<std::string_view> typescript;
  std::vector<std::string_view> javascript;
  typescript.reserve(most);
  javascript.reserve(most);
  for (std::string_view path : files.own_files) {
    Source source = source_language(path);
    if (source == Source::kTypeScript) typescript.push_back(path);
    if (source == Source::kJavaScript) javascript.push_back(path);
  }
  for (std::string_view path : files.direct_files) {
    std::string_view name = file_name_of(path);
    if (name == "tsconfig.json") typescript.push_back(path);
    if (name == "jsconfig.json") javascript.push_back(path);
  }
  if (direct_dependency_evidence(manifest, "typescript")) typescript.push_back("dependency:typescript");

  sort_unique(typescript);
  sort_unique(javascript);
  // The summary: the first texts of the TypeScript list, then of the
  // JavaScript list, together in byte order.
  std::vector<std::string_view> summary(typescript.begin(),
                                        typescript.begin() + std::min(typescript.size(), kSummaryEvidence));
  summary.insert(summary.end(), javascript.begin(),
                 javascript.begin() + std::min(javascript.size(), kSummaryEvidence - summary.size()));
  std::sort(summary.begin(), summary.end());
  RawLanguageSignals languages;
  languages.evidence = std::move(summary);
  languages.has_typescript = !typescript.empty();
  languages.has_javascript = !javascript.empty();
  languages.typescript = std::move(typescript);
  languages.javascript = std::move(javascript);
  if (languages.has_typescript) {
    languages.primary = "typescript";
  } else if (languages.has_javascript) {
    languages.primary = "javascript";
  }
  return languages;
}

}  // namespace tessan::ecosystems::node::frameworks

namespace tessan::ecosystems::node {

std::vector<RawTechnologySignal> language_signals(const RawLanguageSignals& languages) {
  std::vector<RawTechnologySignal> out;
  for (const auto& [name, texts] : {std::pair{"javascript", &languages.javascript},
                                    std::pair{"typescript", &languages.typescript}}) {
    if (texts->empty()) continue;
    out.push_back(RawTechnologySignal{name, "language", {texts->begin(), texts->end()}, false});
  }
  return out;
}

}  // namespace tessan::ecosystems::node
