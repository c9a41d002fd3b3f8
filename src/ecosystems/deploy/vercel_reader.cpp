// vercel.json / vercel.toml: `installCommand`, `buildCommand`,
// `devCommand`, `outputDirectory` (a process named "publish" whose text is
// the directory) and `env`.
#include "ecosystems/deploy/config_tree.h"
#include "ecosystems/deploy/expected_vars.h"
#include "ecosystems/deploy/formats.h"

namespace tessan::ecosystems::deploy {

ReadFile read_vercel(const std::string& path, std::string_view text) {
  ReadFile out;
  out.record.path = path;
  out.record.kind = "vercel";
  // Any path not ending in ".json" is read as TOML; a parse failure is stored as the file's
  // problem and nothing else is read.
  auto parsed = path.ends_with(".json") ? parse_json_tree(text) : parse_toml_tree(text);
  if (auto* error = std::get_if<std::string>(&parsed)) {
    out.problem = *error;
    return out;
  }
  const Tree& root = std::get<Tree>(parsed);
  // Each present string setting becomes a shell process named by the pair's second member, in this
  // fixed order; outputDirectory yields a "publish" process whose command text is the directory
  // itself.
  for (const auto& [key, name] : {std::pair{"installCommand", "install"}, std::pair{"buildCommand", "build"},
                                  std::pair{"devCommand", "dev"}, std::pair{"outputDirectory", "publish"}}) {
    if (const auto command = string_at(root, {key})) out.processes.push_back(shell_process(name, *command));
  }
  ExpectedVars vars(path);
  // Names come from both the top-level `env` table and `build.env`; a missing or non-table node is
  // skipped, and values are never kept.
  for (const Tree* env : {node_at(root, {"env"}), node_at(root, {"build", "env"})}) {
    if (!env || !env->is_table()) continue;
    for (const auto& [name, value] : env->table) vars.set(name);
  }
  out.record.env_names = vars.names();
  return out;
}

}  // namespace tessan::ecosystems::deploy
