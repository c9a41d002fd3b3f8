// A Procfile: one `name: command` line per process type.
#include <cctype>

#include "ecosystems/deploy/expected_vars.h"
#include "ecosystems/deploy/formats.h"
#include "ecosystems/deploy/lines.h"
#include "lib/dockerfile/dockerfile.h"

namespace tessan::ecosystems::deploy {

namespace {

/// At most this many processes are taken from one file.
constexpr size_t kMaxProcesses = 256;

// A process type is non-empty and only letters, digits, `_` and `-`, so "web" and "worker-2" pass
// while "my app" does not.
bool is_process_name(std::string_view name) {
  if (name.empty()) return false;
  for (char c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-') return false;
  }
  return true;
}

}  // namespace

ReadFile read_procfile(const std::string& path, std::string_view text) {
  ReadFile out;
  out.record.path = path;
  out.record.kind = "procfile";
  ExpectedVars vars(path);
  for_each_line(text, [&](std::string_view line, uint32_t number) {
    // Blank lines, comments and lines holding a NUL are skipped; returning true lets the walk go
    // on.
    if (line.empty() || line.front() == '#' || line.find('\0') != std::string_view::npos) return true;
    const size_t colon = line.find(':');
    // The split is at the first colon, so "web: gunicorn app:app" gives name "web" and command
    // "gunicorn app:app". A line with no colon is ignored.
    if (colon == std::string_view::npos) return true;
    const std::string_view name = trimmed(line.substr(0, colon));
    const std::string_view command = trimmed(line.substr(colon + 1));
    if (!is_process_name(name) || command.empty()) return true;
    // Each `${X}` in the command is expected under the process name as its symbol, with the line's
    // number.
    vars.expect_interpolations(command, number, std::string(name));
    out.processes.push_back(shell_process(std::string(name), std::string(command)));
    // Returning false stops `for_each_line` once 256 processes are taken, so later lines, and the
    // variables in them, are never read.
    return out.processes.size() < kMaxProcesses;
  });
  out.record.env_names = vars.names();
  out.expected = vars.expected();
  return out;
}

}  // namespace tessan::ecosystems::deploy
