// render.yaml: one process per service (`startCommand`, and its build and
// pre-deploy commands), `rootDir`, `envVars`.
#include "ecosystems/deploy/expected_vars.h"
#include "ecosystems/deploy/formats.h"
#include "lib/yaml/yaml.h"

namespace tessan::ecosystems::deploy {

namespace {

using yaml::Node;

// Only a non-null scalar counts: a missing key, a mapping, a sequence or a YAML null all give
// nothing.
std::optional<std::string> text_of(const Node& node, std::string_view key) {
  const Node* value = node.get(key);
  if (!value || !value->is_scalar() || value->is_null()) return std::nullopt;
  return value->text;
}

// `vars` is shared by every service of the file, so a name listed by several services still has
// one record. Items without a scalar `key`, or that are not mappings, are skipped.
void env_vars(const Node* list, ExpectedVars& vars) {
  if (!list || !list->is_sequence()) return;
  for (const auto& item : list->items) {
    if (!item->is_mapping()) continue;
    const auto key = text_of(*item, "key");
    if (!key) continue;
    // A literal value is the file's own; anything else (`sync: false`,
    // `fromDatabase`, `generateValue`) is set when the service deploys.
    if (text_of(*item, "value")) vars.set(*key);
    else vars.expect(*key, 0, "envVars");
  }
}

}  // namespace

ReadFile read_render(const std::string& path, std::string_view text) {
  ReadFile out;
  out.record.path = path;
  out.record.kind = "render";
  const yaml::ParseResult parsed = yaml::parse(text);
  // A YAML error ends the read with the parser's message and line in `problem`.
  if (parsed.error) {
    out.problem = yaml_problem(*parsed.error);
    return out;
  }
  const Node* services = parsed.root && parsed.root->is_mapping() ? parsed.root->get("services") : nullptr;
  ExpectedVars vars(path);
  if (services && services->is_sequence()) {
    size_t index = 0;
    for (const auto& service : services->items) {
      if (!service->is_mapping()) continue;
      // `value_or`'s argument is always evaluated, so the index rises for every mapping service,
      // named or not: a named service followed by an unnamed one gives "service-1".
      const std::string name = text_of(*service, "name").value_or("service-" + std::to_string(index++));
      const std::optional<std::string> root_dir = text_of(*service, "rootDir");
      // A missing or non-scalar command adds nothing. A service without `rootDir` deploys ".".
      auto add = [&](std::string process_name, std::string_view key) {
        const auto command = text_of(*service, key);
        if (!command) return;
        ReadProcess p = shell_process(std::move(process_name), *command);
        p.named_dir = root_dir.value_or(".");
        out.processes.push_back(std::move(p));
      };
      // A service named "web" can give "web", "web:build" and "web:release".
      add(name, "startCommand");
      add(name + ":build", "buildCommand");
      add(name + ":release", "preDeployCommand");
      if (root_dir) out.named_dirs.push_back(*root_dir);
      env_vars(service->get("envVars"), vars);
    }
  }
  out.record.env_names = vars.names();
  out.expected = vars.expected();
  return out;
}

}  // namespace tessan::ecosystems::deploy
