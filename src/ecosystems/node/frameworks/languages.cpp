#include "ecosystems/node/frameworks/languages.h"

#include <algorithm>
#include <set>

#include "lib/text/utf8.h"

namespace tessan::ecosystems::node::frameworks {
namespace {

// How many language texts the package keeps as its summary evidence.
constexpr size_t kSummaryEvidence = 32;

bool ends_with_any(std::string_view path, std::initializer_list<std::string_view> suffixes) {
  for (std::string_view suffix : suffixes) {
    if (path.size() >= suffix.size() && text::ascii_iequals(path.substr(path.size() - suffix.size()), suffix)) {
      return true;
    }
  }
  return false;
}

}  // namespace

RawLanguageSignals detect_languages(const PackageManifest& manifest, const PackageFiles& files, SignalMap& map) {
  std::set<std::string, std::less<>> typescript;
  std::set<std::string, std::less<>> javascript;
  for (std::string_view path : files.direct_files) {
    std::string_view name = file_name_of(path);
    if (name == "tsconfig.json") typescript.emplace(path);
    if (name == "jsconfig.json") javascript.emplace(path);
  }
  if (direct_dependency_evidence(manifest, "typescript")) typescript.emplace("dependency:typescript");
  for (std::string_view path : files.own_files) {
    // Declaration files (.d.ts) are TypeScript through their last suffix.
    if (ends_with_any(path, {".ts", ".tsx", ".mts", ".cts"})) typescript.emplace(path);
    if (ends_with_any(path, {".js", ".jsx", ".mjs", ".cjs"})) javascript.emplace(path);
  }
  for (const std::string& t : typescript) add_signal(map, "typescript", "language", t);
  for (const std::string& t : javascript) add_signal(map, "javascript", "language", t);

  RawLanguageSignals languages;
  languages.typescript.assign(typescript.begin(), typescript.end());
  languages.javascript.assign(javascript.begin(), javascript.end());
  languages.evidence = languages.typescript;
  languages.evidence.insert(languages.evidence.end(), languages.javascript.begin(), languages.javascript.end());
  if (languages.evidence.size() > kSummaryEvidence) languages.evidence.resize(kSummaryEvidence);
  std::sort(languages.evidence.begin(), languages.evidence.end());
  languages.has_typescript = !typescript.empty();
  languages.has_javascript = !javascript.empty();
  if (languages.has_typescript) {
    languages.primary = "typescript";
  } else if (languages.has_javascript) {
    languages.primary = "javascript";
  }
  return languages;
}

}  // namespace tessan::ecosystems::node::frameworks
