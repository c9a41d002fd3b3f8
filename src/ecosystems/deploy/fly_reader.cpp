// fly.toml: `[processes]`, `[deploy] release_command`, the services'
// `internal_port`, `[env]`.
#include "ecosystems/deploy/config_tree.h"
#include "ecosystems/deploy/expected_vars.h"
#include "ecosystems/deploy/formats.h"

namespace tessan::ecosystems::deploy {

namespace {

// An integer `internal_port` counts only in 1..65535, and a string such as "8080/tcp" goes through
// `port_number`. A missing service, one that is not a table, or any other value type adds nothing.
void internal_port(const Tree* service, model::DeployFile& record) {
  if (!service || !service->is_table()) return;
  const Tree* port = service->find("internal_port");
  if (!port) return;
  if (port->type == Tree::Type::integer && port->integer >= 1 && port->integer <= 65535) {
    record.ports.push_back(static_cast<uint32_t>(port->integer));
  } else if (port->is_string()) {
    if (const auto n = port_number(port->text)) record.ports.push_back(*n);
  }
}

}  // namespace

ReadFile read_fly(const std::string& path, std::string_view text) {
  ReadFile out;
  out.record.path = path;
  out.record.kind = "fly";
  auto parsed = parse_toml_tree(text);
  // A TOML parse failure ends the read with the message in `problem` and no processes, ports or
  // variables.
  if (auto* error = std::get_if<std::string>(&parsed)) {
    out.problem = *error;
    return out;
  }
  const Tree& root = std::get<Tree>(parsed);
  if (const Tree* processes = root.find("processes"); processes && processes->is_table()) {
    for (const auto& [name, command] : processes->table) {
      if (command.is_string()) out.processes.push_back(shell_process(name, command.text));
    }
  }
  if (const auto release = string_at(root, {"deploy", "release_command"})) {
    out.processes.push_back(shell_process("release", *release));
  }
  // `http_service` is one table and `services` an array of tables; both feed the same port list,
  // and repeats are dropped by `settle_ports`.
  internal_port(root.find("http_service"), out.record);
  if (const Tree* services = root.find("services"); services && services->is_array()) {
    for (const Tree& service : services->array) internal_port(&service, out.record);
  }
  // The platform sets these in the machine's environment, outside the
  // image: the application reads them as any deployer-set variable.
  ExpectedVars vars(path);
  if (const Tree* env = root.find("env"); env && env->is_table()) {
    for (const auto& [name, value] : env->table) vars.expect(name, 0, "env", true);
  }
  settle_ports(out.record);
  out.record.env_names = vars.names();
  out.expected = vars.expected();
  return out;
}

}  // namespace tessan::ecosystems::deploy
