/*
 * Reads workspace declarations from paths on disk outside any file set: uv tables from
 * pyproject.toml, Node patterns from package.json and pnpm-workspace.yaml, and which ancestor
 * directories hold a given manifest. Every text read goes through read_utf8, which asks for the
 * bytes with follow_links false and rejects invalid UTF-8. manifest_ancestors probes with lstat,
 * so a symbolic link standing where a manifest would be does not count.
 */
#include "ecosystems/workspace/disk_manifests.h"

#include <sys/stat.h>

#include <algorithm>

#include "ecosystems/node/manifest.h"
#include "ecosystems/node/workspace/pnpm_workspace_yaml.h"
#include "ecosystems/workspace/lexical_path.h"
#include "fileset/file_set.h"
#include "lib/json/json.h"
#include "lib/text/utf8.h"

namespace tessan::ecosystems::workspace {

namespace {

std::optional<std::string> read_utf8(const std::string& path) {
  std::optional<std::string> bytes = fileset::read_bounded_bytes(path, /*follow_links=*/false);
  // Bytes that are not valid UTF-8 yield nothing, exactly as an unreadable file does.
  if (!bytes || !text::is_valid_utf8(*bytes)) return std::nullopt;
  return bytes;
}

void append_strings(const json::Value& array, std::vector<std::string>& out) {
  for (const json::Value& item : array.items()) {
    // Items that are not strings are skipped without complaint: ["a", 3] contributes only "a".
    if (item.is_string()) out.push_back(item.text());
  }
}

// Whether package.json declares `workspaces`; its patterns go to `out`.
bool read_package_json_workspaces(const std::string& path, std::vector<std::string>& out) {
  const std::optional<std::string> text = read_utf8(path);
  if (!text) return false;
  const json::ParseResult parsed = json::parse(node::without_byte_order_mark(*text));
  if (!parsed.ok() || !parsed.value.is_object()) return false;
  const json::Value* workspaces = parsed.value.find("workspaces");
  // Any `workspaces` key declares a workspace, even one that is neither an array nor an object
  // with `packages`: "workspaces": true gives true with no patterns.
  if (workspaces == nullptr) return false;
  if (workspaces->is_array()) {
    append_strings(*workspaces, out);
  } else if (const json::Value* packages = workspaces->find("packages"); packages && packages->is_array()) {
    append_strings(*packages, out);
  }
  return true;
}

bool is_regular_file(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

std::optional<python::manifest::UvWorkspace> read_workspace_table(const std::string& path) {
  const std::optional<std::string> text = read_utf8(path);
  if (!text) return std::nullopt;
  return python::manifest::uv_workspace_table(*text);
}

std::optional<std::vector<std::string>> read_node_workspace_patterns(const std::string& dir) {
  std::vector<std::string> patterns;
  bool declared = read_package_json_workspaces(join_path(dir, "package.json"), patterns);
  if (const std::optional<std::string> yaml = read_utf8(join_path(dir, "pnpm-workspace.yaml"))) {
    // Its complaints are the Node discovery's to report, not the search's;
    // a file of settings alone declares no workspace.
    node::PnpmWorkspaceYaml parsed = node::parse_pnpm_workspace_yaml(*yaml);
    // Either file is enough to declare a workspace; patterns from both are pooled.
    declared = declared || parsed.declares_packages;
    patterns.insert(patterns.end(), std::make_move_iterator(parsed.patterns.begin()),
                    std::make_move_iterator(parsed.patterns.end()));
  }
  if (!declared) return std::nullopt;
  std::sort(patterns.begin(), patterns.end());
  patterns.erase(std::unique(patterns.begin(), patterns.end()), patterns.end());
  return patterns;
}

std::vector<std::string> manifest_ancestors(const std::string& base, std::string_view rel,
                                            std::string_view manifest) {
  std::vector<std::string> out;
  std::string_view dir = rel;
  while (!dir.empty()) {
    // lstat plus S_ISREG: a directory, a missing file or a symbolic link named like the manifest
    // leaves `dir` out.
    if (is_regular_file(join_path(join_path(base, dir), manifest))) out.emplace_back(dir);
    const size_t slash = dir.rfind('/');
    // For "a/b/c" the loop checks "a/b/c", "a/b" and "a", then stops; "" itself is never probed.
    if (slash == std::string_view::npos) break;
    dir = dir.substr(0, slash);
  }
  return out;
}

}  // namespace tessan::ecosystems::workspace
