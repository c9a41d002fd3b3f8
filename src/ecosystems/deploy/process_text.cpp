// What every reader shares: processes from command texts, ports, and the
// text of a parse problem.
#include <algorithm>

#include "ecosystems/deploy/command_words.h"
#include "ecosystems/deploy/formats.h"
#include "lib/yaml/yaml.h"

namespace tessan::ecosystems::deploy {

// "8000" and "8000/tcp" both give 8000, since anything from the first slash on is ignored. More
// than five digits is rejected before the sum, so the sum cannot overflow. "0", "70000", a sign or
// a blank all give nothing.
std::optional<uint32_t> port_number(std::string_view text) {
  const size_t slash = text.find('/');
  if (slash != std::string_view::npos) text = text.substr(0, slash);
  if (text.empty() || text.size() > 5) return std::nullopt;
  uint32_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<uint32_t>(c - '0');
  }
  if (value < 1 || value > 65535) return std::nullopt;
  return value;
}

// When `argv_of` yields words, the process has that one argv as its single command; otherwise
// `simple_commands` splits the shell text. The text is moved into the record only after both have
// read it.
ReadProcess shell_process(std::string name, std::string text) {
  ReadProcess p;
  p.record.name = std::move(name);
  p.record.argv = argv_of(text);
  p.commands = p.record.argv ? std::vector<std::vector<std::string>>{*p.record.argv} : simple_commands(text);
  p.record.command = std::move(text);
  return p;
}

ReadProcess exec_process(std::string name, std::vector<std::string> argv) {
  ReadProcess p;
  p.record.name = std::move(name);
  // The command text is built from `argv` before `argv` is moved into the record.
  p.record.command = command_text(argv);
  p.commands = {argv};
  p.record.argv = std::move(argv);
  return p;
}

std::string yaml_problem(const yaml::ParseError& error) {
  return error.message + " at line " + std::to_string(error.line);
}

void settle_ports(model::DeployFile& record) {
  // Sorting first is required, since `unique` only drops adjacent repeats: {8080, 80, 8080}
  // becomes {80, 8080}.
  std::sort(record.ports.begin(), record.ports.end());
  record.ports.erase(std::unique(record.ports.begin(), record.ports.end()), record.ports.end());
}

}  // namespace tessan::ecosystems::deploy
