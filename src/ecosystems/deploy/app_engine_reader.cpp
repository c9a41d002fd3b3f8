// App Engine's app.yaml: `entrypoint` and `env_variables`; a file without
// `runtime` is some other app.yaml.
#include "ecosystems/deploy/expected_vars.h"
#include "ecosystems/deploy/formats.h"
#include "lib/yaml/yaml.h"

namespace tessan::ecosystems::deploy {

std::optional<ReadFile> read_app_engine(const std::string& path, std::string_view text) {
  const yaml::ParseResult parsed = yaml::parse(text);
  if (parsed.error || !parsed.root || !parsed.root->is_mapping()) return std::nullopt;
  const yaml::Node& root = *parsed.root;
  const yaml::Node* runtime = root.get("runtime");
  if (!runtime || !runtime->is_scalar() || runtime->is_null()) return std::nullopt;
  ReadFile out;
  out.record.path = path;
  out.record.kind = "app-engine";
  if (const yaml::Node* entry = root.get("entrypoint"); entry && entry->is_scalar() && !entry->is_null()) {
    out.processes.push_back(shell_process("web", entry->text));
  }
  ExpectedVars vars(path);
  if (const yaml::Node* env = root.get("env_variables"); env && env->is_mapping()) {
    for (const auto& pair : env->pairs) {
      if (pair.key->is_scalar()) vars.set(pair.key->text);
    }
  }
  // App Engine sets PORT; an entrypoint that binds it reads it.
  for (const auto& p : out.processes) vars.expect_interpolations(p.record.command, 0, "entrypoint");
  out.record.env_names = vars.names();
  out.expected = vars.expected();
  return out;
}

}  // namespace tessan::ecosystems::deploy
