// Heroku's app.json: `scripts`, `env` and `formation`.
#include "ecosystems/deploy/config_tree.h"
#include "ecosystems/deploy/expected_vars.h"
#include "ecosystems/deploy/formats.h"

namespace tessan::ecosystems::deploy {

// Returns nothing when the text is not JSON, and when it has none of the four keys, so a JSON file
// of another kind is not read as app.json.
std::optional<ReadFile> read_heroku(const std::string& path, std::string_view text) {
  auto parsed = parse_json_tree(text);
  if (std::holds_alternative<std::string>(parsed)) return std::nullopt;
  const Tree& root = std::get<Tree>(parsed);
  if (!root.find("scripts") && !root.find("env") && !root.find("formation") && !root.find("buildpacks")) {
    return std::nullopt;
  }
  ReadFile out;
  out.record.path = path;
  out.record.kind = "heroku";
  if (const Tree* scripts = root.find("scripts"); scripts && scripts->is_table()) {
    for (const auto& [name, command] : scripts->table) {
      if (command.is_string()) out.processes.push_back(shell_process(name, command.text));
    }
  }
  ExpectedVars vars(path);
  if (const Tree* env = root.find("env"); env && env->is_table()) {
    for (const auto& [name, spec] : env->table) {
      // `"NAME": "value"` or `{"value": ..., "required": ..., "generator": ...}`:
      // the deployer is asked for each, a value being only the form's default.
      const Tree* value = spec.is_table() ? spec.find("value") : &spec;
      const Tree* required = spec.is_table() ? spec.find("required") : nullptr;
      const bool has_value = value && value->is_string();
      // Traces: `"K": "x"` gives a default and not required. `{"required": true}` without a value
      // is required. `{"value": "x", "required": true}` has a default, so it is passed as not
      // required. `{}` or `{"generator": "secret"}` has no `required` and no value, so it is
      // required.
      const bool must = required ? (required->type == Tree::Type::boolean && required->boolean) : !has_value;
      vars.expect(name, 0, "env", has_value, must && !has_value);
    }
  }
  out.record.env_names = vars.names();
  out.expected = vars.expected();
  return out;
}

}  // namespace tessan::ecosystems::deploy
