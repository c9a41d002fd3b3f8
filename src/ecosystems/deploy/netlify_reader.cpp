// netlify.toml: `[build] base`, `command`, `publish`, `environment`;
// `[dev] command`. The publish directory is kept as a process named
// "publish" whose text is the directory, relative to the base.
#include "ecosystems/deploy/config_tree.h"
#include "ecosystems/deploy/expected_vars.h"
#include "ecosystems/deploy/formats.h"

namespace tessan::ecosystems::deploy {

ReadFile read_netlify(const std::string& path, std::string_view text) {
  ReadFile out;
  out.record.path = path;
  out.record.kind = "netlify";
  auto parsed = parse_toml_tree(text);
  if (auto* error = std::get_if<std::string>(&parsed)) {
    out.problem = *error;
    return out;
  }
  const Tree& root = std::get<Tree>(parsed);
  const std::optional<std::string> base = string_at(root, {"build", "base"});
  if (base) out.named_dirs.push_back(*base);
  for (const auto& [table, name] : {std::pair{"build", "build"}, std::pair{"dev", "dev"}}) {
    if (const auto command = string_at(root, {table, "command"})) {
      ReadProcess p = shell_process(name, *command);
      if (base) p.named_dir = *base;
      out.processes.push_back(std::move(p));
    }
  }
  if (const auto publish = string_at(root, {"build", "publish"})) {
    ReadProcess p = shell_process("publish", *publish);
    if (base) p.named_dir = *base;
    out.processes.push_back(std::move(p));
  }
  ExpectedVars vars(path);
  if (const Tree* env = node_at(root, {"build", "environment"}); env && env->is_table()) {
    for (const auto& [name, value] : env->table) vars.set(name);
  }
  out.record.env_names = vars.names();
  return out;
}

}  // namespace tessan::ecosystems::deploy
