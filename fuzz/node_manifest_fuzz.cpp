// libFuzzer entry point for the Node manifest readers: the JSON reader,
// package.json reading, pnpm-workspace.yaml and workspace patterns. Any
// bytes must be read without a crash, hang or sanitizer report; errors must
// point inside the text and results must come out sorted. Build with
// fuzz/build_node_manifest_fuzz.sh.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "ecosystems/node/manifest.h"
#include "ecosystems/node/workspace/patterns.h"
#include "ecosystems/node/workspace/pnpm_workspace_yaml.h"
#include "lib/json/json.h"

namespace node = tessan::ecosystems::node;

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

bool sorted_unique(const std::vector<std::string>& v) {
  return std::adjacent_find(v.begin(), v.end(), std::greater_equal<>()) == v.end();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  const tessan::json::ParseResult json = tessan::json::parse(text);
  if (json.error) {
    const size_t lines = 1 + static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
    check(json.error->line >= 1 && json.error->line <= lines && json.error->column <= size);
  }

  std::vector<node::RawNodeParseError> errors;
  const node::PackageManifest manifest = node::parse_package_json("package.json", text, errors);
  check(sorted_unique(manifest.workspaces));
  check(manifest.parsed || (manifest.workspaces.empty() && manifest.dependencies.empty()));

  const node::PnpmWorkspaceYaml yaml = node::parse_pnpm_workspace_yaml(text);
  check(sorted_unique(yaml.patterns));
  check(yaml.declares_packages || (yaml.patterns.empty() && yaml.errors.empty()));

  // Lines as patterns, their own prefixes as candidates.
  std::vector<std::string> patterns;
  std::vector<std::string> candidates = {""};
  for (size_t start = 0; start < text.size() && patterns.size() < 64;) {
    const size_t end = std::min(text.find('\n', start), text.size());
    patterns.emplace_back(text.substr(start, end - start));
    candidates.emplace_back(text.substr(start, (end - start) / 2));
    start = end + 1;
  }
  const node::WorkspaceExpansion expansion = node::expand_workspace_patterns(patterns, candidates);
  check(sorted_unique(expansion.unmatched) && sorted_unique(expansion.errors));
  for (const std::string& p : patterns) node::workspace_pattern_matches(p, p);
  return 0;
}
