// railway.toml / railway.json: `[build] buildCommand`, `[deploy]
// startCommand` and `preDeployCommand`.
#include "ecosystems/deploy/config_tree.h"
#include "ecosystems/deploy/formats.h"

namespace tessan::ecosystems::deploy {

ReadFile read_railway(const std::string& path, std::string_view text) {
  ReadFile out;
  out.record.path = path;
  out.record.kind = "railway";
  // The format is chosen by suffix alone: ".json" is parsed as JSON and anything else as TOML.
  auto parsed = path.ends_with(".json") ? parse_json_tree(text) : parse_toml_tree(text);
  if (auto* error = std::get_if<std::string>(&parsed)) {
    out.problem = *error;
    return out;
  }
  const Tree& root = std::get<Tree>(parsed);
  if (const auto build = string_at(root, {"build", "buildCommand"})) out.processes.push_back(shell_process("build", *build));
  // The start command is named "web". This reader reads no variables or ports, so `env_names` and
  // `expected` stay empty.
  if (const auto start = string_at(root, {"deploy", "startCommand"})) out.processes.push_back(shell_process("web", *start));
  // `preDeployCommand` may be one string or an array. Each string element becomes its own
  // "release" process, in order; other elements are skipped.
  if (const Tree* release = node_at(root, {"deploy", "preDeployCommand"})) {
    if (release->is_string()) out.processes.push_back(shell_process("release", release->text));
    if (release->is_array()) {
      for (const Tree& step : release->array) {
        if (step.is_string()) out.processes.push_back(shell_process("release", step.text));
      }
    }
  }
  return out;
}

}  // namespace tessan::ecosystems::deploy
