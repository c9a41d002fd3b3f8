// uwsgi.ini: the `[uwsgi]` section's `module`/`wsgi-file`, `callable`,
// `chdir`, the socket ports and `env`.
#include "ecosystems/deploy/expected_vars.h"
#include "ecosystems/deploy/formats.h"
#include "ecosystems/deploy/lines.h"

namespace tessan::ecosystems::deploy {

namespace {

/// `wsgi-file = app/wsgi.py` as a module path: `app.wsgi`.
std::string module_of_file(std::string_view file) {
  // Strips a leading "./" and a ".py" suffix before turning every slash into a dot, so
  // "./app/wsgi.py" becomes "app.wsgi"; a path without ".py" keeps its last segment as written.
  if (file.starts_with("./")) file.remove_prefix(2);
  if (file.ends_with(".py")) file.remove_suffix(3);
  std::string out(file);
  for (char& c : out) {
    if (c == '/') c = '.';
  }
  return out;
}

}  // namespace

ReadFile read_uwsgi(const std::string& path, std::string_view text) {
  ReadFile out;
  out.record.path = path;
  out.record.kind = "uwsgi";
  ExpectedVars vars(path);
  std::string module, callable, chdir;
  bool in_section = false;
  // in_section starts false, so lines before any header are skipped, and any header other than
  // exactly `[uwsgi]` turns reading off again until the next `[uwsgi]`.
  for_each_line(text, [&](std::string_view line, uint32_t) {
    if (line.empty() || line.front() == '#' || line.front() == ';') return true;
    if (line.front() == '[') {
      in_section = line == "[uwsgi]";
      return true;
    }
    const size_t eq = line.find('=');
    if (!in_section || eq == std::string_view::npos) return true;
    const std::string_view key = trimmed(line.substr(0, eq));
    const std::string_view value = trimmed(line.substr(eq + 1));
    // A later module, wsgi, w, wsgi-file or file line replaces an earlier one, so the last such
    // line in the section wins.
    if (key == "module" || key == "wsgi" || key == "w") module = value;
    else if (key == "wsgi-file" || key == "file") module = module_of_file(value);
    else if (key == "callable") callable = value;
    else if (key == "chdir") chdir = value;
    else if (key == "http" || key == "http-socket" || key == "socket" || key == "https" || key == "uwsgi-socket") {
      const size_t colon = value.rfind(':');
      if (colon != std::string_view::npos) {
        const std::string_view port = value.substr(colon + 1);
        if (const auto n = port_number(port.substr(0, port.find(',')))) out.record.ports.push_back(*n);
      }
    } else if (key == "env") {
      // Only the name before the first "=" of `env = NAME=value` is kept; an env value without "="
      // names nothing.
      const size_t inner = value.find('=');
      if (inner != std::string_view::npos) vars.set(value.substr(0, inner));
    }
    return true;
  });
  if (!module.empty()) {
    std::string target = module;
    // A module already holding ":" names its own callable; otherwise the `callable` setting, or
    // "application" when none was given, is appended, so "app.wsgi" becomes
    // "app.wsgi:application".
    if (target.find(':') == std::string::npos) target += ":" + (callable.empty() ? std::string("application") : callable);
    ConfiguredTarget t{std::move(target), "uwsgi", std::nullopt};
    if (!chdir.empty()) t.chdir = chdir;
    out.targets.push_back(std::move(t));
  }
  settle_ports(out.record);
  out.record.env_names = vars.names();
  return out;
}

}  // namespace tessan::ecosystems::deploy
