#include "ecosystems/plan/python_servers.h"

#include <algorithm>
#include <array>

#include "ecosystems/plan/commands.h"

namespace tessan::ecosystems::plan {

namespace {

/// One way to serve an application. In `words` and `factory_words`,
/// `{app}` is `module:attribute`, `{host}` all interfaces and `{port}` the
/// port; empty `factory_words` means the server takes no factory.
struct ServerRow {
  std::string_view kind;     ///< "asgi" or "wsgi"
  std::string_view server;   ///< the package that provides the server
  std::string_view partner;  ///< a package that must be declared too, or ""
  std::string_view words;
  std::string_view factory_words;
};

// In order of preference. `fastapi run` comes first for FastAPI (below);
// gunicorn leads for ASGI only with a uvicorn worker declared, as choosing
// gunicorn for an ASGI application means wanting its process management.
constexpr std::array<ServerRow, 10> kServers = {{
    {"asgi", "gunicorn", "uvicorn-worker", "gunicorn {app} -k uvicorn_worker.UvicornWorker --bind {host}:{port}",
     "gunicorn {app}() -k uvicorn_worker.UvicornWorker --bind {host}:{port}"},
    {"asgi", "gunicorn", "uvicorn", "gunicorn {app} -k uvicorn.workers.UvicornWorker --bind {host}:{port}",
     "gunicorn {app}() -k uvicorn.workers.UvicornWorker --bind {host}:{port}"},
    {"asgi", "uvicorn", "", "uvicorn {app} --host {host} --port {port}",
     "uvicorn {app} --factory --host {host} --port {port}"},
    {"asgi", "hypercorn", "", "hypercorn {app} --bind {host}:{port}", "hypercorn {app}() --bind {host}:{port}"},
    {"asgi", "granian", "", "granian --interface asgi --host {host} --port {port} {app}",
     "granian --interface asgi --factory --host {host} --port {port} {app}"},
    {"asgi", "daphne", "", "daphne -b {host} -p {port} {app}", ""},
    {"wsgi", "gunicorn", "", "gunicorn {app} --bind {host}:{port}", "gunicorn {app}() --bind {host}:{port}"},
    {"wsgi", "waitress", "", "waitress-serve --listen={host}:{port} {app}",
     "waitress-serve --listen={host}:{port} --call {app}"},
    {"wsgi", "uwsgi", "", "uwsgi --http {host}:{port} --module {app}", ""},
    {"wsgi", "granian", "", "granian --interface wsgi --host {host} --port {port} {app}",
     "granian --interface wsgi --factory --host {host} --port {port} {app}"},
}};

// What a project without a declared server is told to add.
constexpr std::string_view kConventional[][2] = {{"asgi", "uvicorn"}, {"wsgi", "gunicorn"}};

constexpr std::string_view kHost = "0.0.0.0";

bool has(const std::vector<std::string>& names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

std::string replace_all(std::string text, std::string_view from, std::string_view to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

/// A word for a shell: its literal parts quoted, each `{port}` left to
/// expand to `PORT` when set.
std::string shell_word(std::string_view word, uint32_t port) {
  std::string out;
  size_t pos = 0;
  while (true) {
    const size_t at = word.find("{port}", pos);
    const std::string_view part = word.substr(pos, at == std::string_view::npos ? std::string_view::npos : at - pos);
    if (!part.empty()) out += shell_quote(part);
    if (at == std::string_view::npos) break;
    out += "${PORT:-" + std::to_string(port) + "}";
    pos = at + 6;
  }
  return out;
}

/// The command of a word template: `argv` binds the port literally, the
/// text defers to `PORT` when a platform sets it.
model::Command render(std::string_view pattern, std::string_view app, uint32_t port, std::string cwd) {
  model::Command out;
  std::vector<std::string> argv;
  size_t pos = 0;
  while (pos < pattern.size()) {
    size_t end = pattern.find(' ', pos);
    if (end == std::string_view::npos) end = pattern.size();
    const std::string word = replace_all(replace_all(std::string(pattern.substr(pos, end - pos)), "{app}", app),
                                         "{host}", kHost);
    pos = end + 1;
    if (word.empty()) continue;
    if (!out.command.empty()) out.command += ' ';
    out.command += shell_word(word, port);
    argv.push_back(replace_all(word, "{port}", std::to_string(port)));
  }
  out.argv = std::move(argv);
  out.cwd = std::move(cwd);
  out.source = "framework-default";
  return out;
}

}  // namespace

std::optional<StartChoice> python_start(const ServeTarget& target, const std::vector<std::string>& declared,
                                        uint32_t port) {
  const model::Entrypoint& entry = target.entrypoint;
  const std::string app = entry.module + ":" + entry.attribute;
  const std::string cwd = entry.import_root.empty() ? "." : entry.import_root;
  if (target.is_fastapi && entry.kind == "asgi" && !entry.is_factory && target.module_file &&
      has(declared, "fastapi-cli")) {
    std::string pattern = "fastapi run " + *target.module_file + " --host {host} --port {port}";
    if (entry.attribute != "app") pattern += " --app " + entry.attribute;
    return StartChoice{render(pattern, "", port, cwd), std::nullopt};
  }
  for (const ServerRow& row : kServers) {
    if (row.kind != entry.kind || !has(declared, row.server)) continue;
    if (!row.partner.empty() && !has(declared, row.partner)) continue;
    const std::string_view pattern = entry.is_factory ? row.factory_words : row.words;
    if (pattern.empty()) continue;
    return StartChoice{render(pattern, app, port, cwd), std::nullopt};
  }
  for (const auto& [kind, server] : kConventional) {
    if (kind != entry.kind) continue;
    for (const ServerRow& row : kServers) {
      if (row.kind != kind || row.server != server || !row.partner.empty()) continue;
      const std::string_view pattern = entry.is_factory ? row.factory_words : row.words;
      if (pattern.empty()) return std::nullopt;
      return StartChoice{render(pattern, app, port, cwd), std::string(server)};
    }
  }
  return std::nullopt;
}

std::optional<model::Command> python_dev(const ServeTarget& target, const std::vector<std::string>& declared) {
  const model::Entrypoint& entry = target.entrypoint;
  const std::string app = entry.module + ":" + entry.attribute;
  const std::string cwd = entry.import_root.empty() ? "." : entry.import_root;
  std::vector<std::string> words;
  if (target.is_fastapi && entry.kind == "asgi" && !entry.is_factory && target.module_file &&
      has(declared, "fastapi-cli")) {
    words = {"fastapi", "dev", *target.module_file};
    if (entry.attribute != "app") words.insert(words.end(), {"--app", entry.attribute});
  } else if (target.is_flask && entry.kind == "wsgi") {
    words = {"flask", "--app", entry.is_factory ? app + "()" : app, "run", "--debug"};
  } else if (entry.kind == "asgi") {
    words = {"uvicorn", app, "--reload"};
    if (entry.is_factory) words.push_back("--factory");
  } else {
    return std::nullopt;
  }
  return command_of_words(std::move(words), cwd, "framework-default");
}

}  // namespace tessan::ecosystems::plan
