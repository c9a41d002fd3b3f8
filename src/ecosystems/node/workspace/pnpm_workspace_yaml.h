// pnpm-workspace.yaml: a small line-based reader that takes only the
// `packages` list of workspace globs, and the scalar rules of its items.
#pragma once

#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tessan::ecosystems::node {

struct PnpmWorkspaceYaml {
  std::vector<std::string> patterns;  ///< sorted byte-wise, unique
  std::vector<std::string> errors;    ///< in the order found
  /// A root `packages` key was met. pnpm also accepts a file that holds only
  /// settings (`onlyBuiltDependencies`, `catalog`, ...): such a file declares
  /// no workspace.
  bool declares_packages = false;
};

/// Reads the `packages` list of a pnpm-workspace.yaml text.
PnpmWorkspaceYaml parse_pnpm_workspace_yaml(std::string_view text);

/// Decodes one list item: plain, 'single-quoted' or "double-quoted" (JSON
/// string rules). Gives the text, or an error message.
struct ScalarError {
  std::string message;
};
std::variant<std::string, ScalarError> parse_yaml_scalar(std::string_view text);

}  // namespace tessan::ecosystems::node
