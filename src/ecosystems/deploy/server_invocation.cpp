/*
 * Recognises which known server a deploy command starts and what it serves, reading each command
 * as a list of words. `recognise_server` walks a process's simple commands in order and tracks
 * `cd` so the result can be placed. It hands each command to `recognise`, which peels wrappers
 * (runners, prefix tools, `python -m`, `sh -c` scripts) up to a fixed depth until it reaches a
 * program it knows. Known Python servers are parsed against their row in the server table, which
 * says which options take the next word, so option values are not taken for the target. `fastapi`,
 * `flask` and `node` have parsers of their own.
 */
#include "ecosystems/deploy/server_invocation.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "ecosystems/deploy/command_words.h"

namespace tessan::ecosystems::deploy {

namespace {

using Words = std::vector<std::string>;

/// Wrappers are looked through this many times (`sh -c "uv run ..."`).
constexpr int kMaxUnwrap = 6;

// `kind` is the starting kind copied into the result. It is empty for rows that leave it open, and
// options read later may still set it.
struct ServerRow {
  std::string_view name;
  std::string_view kind;
  /// Options whose value is the next word unless written `--opt=value`.
  std::vector<std::string_view> valued;
  /// Options that name the import directory.
  std::vector<std::string_view> import_dir;
};

// One row per server: what it serves and which of its options take a value.
const std::vector<ServerRow>& server_rows() {
  // Built on the first call and shared by every later look-up. A `valued` list must name every
  // option that takes a separate value; otherwise that value is read as a positional word and may
  // become the target.
  static const std::vector<ServerRow> rows = {
      {"gunicorn", "wsgi",
       {"-b", "--bind", "-w", "--workers", "-k", "--worker-class", "-c", "--config", "-t", "--timeout", "--threads",
        "--chdir", "--pythonpath", "--log-level", "--access-logfile", "--error-logfile", "--log-file", "-e", "--env",
        "--max-requests", "--max-requests-jitter", "--keep-alive", "--graceful-timeout", "--worker-connections",
        "-n", "--name", "-u", "--user", "-g", "--group", "-m", "--umask", "--forwarded-allow-ips", "--certfile",
        "--keyfile", "--backlog", "--log-config", "--statsd-host", "--worker-tmp-dir", "-p", "--pid",
        "--access-logformat", "--limit-request-line", "--capture-output", "--proxy-allow-from"},
       {"--chdir", "--pythonpath"}},
      {"uvicorn", "asgi",
       {"--host", "--port", "--uds", "--fd", "--workers", "--loop", "--http", "--ws", "--lifespan", "--interface",
        "--env-file", "--log-config", "--log-level", "--root-path", "--limit-concurrency", "--backlog",
        "--limit-max-requests", "--timeout-keep-alive", "--ssl-keyfile", "--ssl-certfile", "--app-dir",
        "--forwarded-allow-ips", "--reload-dir", "--reload-include", "--reload-exclude", "--h11-max-incomplete-event-size",
        "--ws-max-size", "--ws-ping-interval", "--ws-ping-timeout", "--timeout-graceful-shutdown", "--header"},
       {"--app-dir"}},
      {"hypercorn", "",
       {"-b", "--bind", "-w", "--workers", "-k", "--worker-class", "-c", "--config", "--root-path", "--log-level",
        "--access-logfile", "--error-logfile", "--keep-alive", "--graceful-timeout", "--certfile", "--keyfile",
        "--insecure-bind", "--quic-bind", "--backlog", "-u", "--user", "-g", "--group", "-m", "--umask", "--pid"},
       {}},
      {"granian", "",
       {"--interface", "--host", "--port", "--workers", "--threads", "--blocking-threads", "--loop", "--http",
        "--backlog", "--log-level", "--ssl-keyfile", "--ssl-certificate", "--url-path-prefix", "--working-dir",
        "--pid-file", "--threading-mode", "--respawn-interval", "--workers-lifetime"},
       {"--working-dir"}},
      {"daphne", "asgi",
       {"-b", "--bind", "-p", "--port", "-u", "--unix-socket", "--fd", "-e", "--endpoint", "-v", "--verbosity",
        "--access-log", "--root-path", "--proxy-headers-host", "--proxy-headers-port", "-t", "--http-timeout",
        "--websocket-timeout", "--ping-interval", "--ping-timeout", "--application-close-timeout"},
       {}},
      {"waitress-serve", "wsgi",
       {"--host", "--port", "--listen", "--unix-socket", "--threads", "--url-scheme", "--url-prefix", "--ident",
        "--backlog", "--recv-bytes", "--send-bytes", "--outbuf-overflow", "--inbuf-overflow", "--connection-limit",
        "--channel-timeout", "--trusted-proxy", "--trusted-proxy-count", "--trusted-proxy-headers"},
       {}},
      {"uwsgi", "wsgi",
       {"--http", "--http-socket", "--socket", "-s", "--processes", "-p", "--threads", "--master-fifo", "--ini",
        "--uid", "--gid", "--callable", "--wsgi-file", "--chdir", "--module", "-w", "--pythonpath", "--home",
        "--virtualenv", "-H", "--static-map", "--buffer-size", "-b", "--harakiri", "--max-requests", "--env"},
       {"--chdir", "--pythonpath"}},
  };
  return rows;
}

// Matches the bare program name exactly, as `program_name` returns it, and returns nullptr for any
// program without a row.
const ServerRow* row_of(std::string_view name) {
  for (const ServerRow& row : server_rows()) {
    if (row.name == name) return &row;
  }
  return nullptr;
}

bool contains(const std::vector<std::string_view>& list, std::string_view word) {
  return std::find(list.begin(), list.end(), word) != list.end();
}

// `/usr/local/bin/gunicorn` gives `gunicorn`; a word without a slash is returned whole.
std::string_view program_name(std::string_view word) {
  const size_t slash = word.rfind('/');
  return slash == std::string_view::npos ? word : word.substr(slash + 1);
}

// Accepts `python`, `python3` and `python3.12`. Only digits and dots may follow the prefix, so
// `python3-config` and `pythonw` are rejected.
bool is_python(std::string_view program) {
  if (!program.starts_with("python")) return false;
  const std::string_view rest = program.substr(6);
  return std::all_of(rest.begin(), rest.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)) || c == '.'; });
}

// The name must be non-empty, must not start with a digit, and may hold only letters, digits and
// underscores, so `2app` and `my-app` fail.
bool is_identifier(std::string_view s) {
  if (s.empty() || std::isdigit(static_cast<unsigned char>(s.front()))) return false;
  return std::all_of(s.begin(), s.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

// Each dot-separated piece must be an identifier, so an empty piece fails. `shop.main` passes;
// `shop.`, `.shop` and the empty string do not.
bool is_dotted(std::string_view s) {
  size_t start = 0;
  while (true) {
    const size_t dot = s.find('.', start);
    if (!is_identifier(s.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start))) return false;
    if (dot == std::string_view::npos) return true;
    start = dot + 1;
  }
}

/// The target as the record keeps it, with the factory call removed.
void set_target(ServerInvocation& out, std::string_view word) {
  // Only the text before the first `(` is kept, so `shop.main:create()` becomes `shop.main:create`
  // and marks a factory. `is_factory` is never cleared here, so a `--factory` seen earlier still
  // holds.
  const size_t paren = word.find('(');
  if (paren != std::string_view::npos) {
    out.is_factory = true;
    word = word.substr(0, paren);
  }
  out.target = std::string(word);
}

/// The words after the program name of a known Python server.
std::optional<ServerInvocation> python_server(const ServerRow& row, const Words& words, size_t first) {
  ServerInvocation out;
  out.server = std::string(row.name);
  out.kind = std::string(row.kind);
  // Words are read in order, and the first positional word that is an object reference becomes the
  // target. For `gunicorn -w 4 --chdir src site:app`, the words `4` and `src` are taken as values,
  // `import_dir` becomes `src`, and the target is `site:app`.
  for (size_t i = first; i < words.size(); ++i) {
    std::string_view word = words[i];
    std::string_view option = word, value;
    bool has_value = false;
    const size_t eq = word.find('=');
    if (word.starts_with("-") && eq != std::string_view::npos) {
      option = word.substr(0, eq);
      value = word.substr(eq + 1);
      has_value = true;
    } else if (word.starts_with("-") && contains(row.valued, word) && i + 1 < words.size()) {
      value = words[++i];
      has_value = true;
    }
    if (word.starts_with("-")) {
      if (option == "--factory") out.is_factory = true;
      if (has_value && contains(row.import_dir, option)) out.import_dir = std::string(value);
      // A gunicorn worker class such as `uvicorn.workers.UvicornWorker` makes the app ASGI.
      if (has_value && (option == "-k" || option == "--worker-class") &&
          (value.find("uvicorn") != std::string_view::npos || value.find("Uvicorn") != std::string_view::npos)) {
        out.kind = "asgi";
      }
      // Any value starting with `asgi` gives ASGI, and only the exact `wsgi` gives WSGI. Any other
      // value leaves the kind as it was.
      if (has_value && option == "--interface") {
        if (value.starts_with("asgi")) out.kind = "asgi";
        if (value == "wsgi") out.kind = "wsgi";
      }
      if (option == "--call" && row.name == "waitress-serve") out.is_factory = true;
      // uwsgi may name the module through an option rather than a positional word. That option
      // only fills a target that is still empty.
      if (has_value && (option == "--module" || option == "-w") && row.name == "uwsgi" && out.target.empty() &&
          is_object_reference(value)) {
        set_target(out, value);
      }
      continue;
    }
    if (out.target.empty() && is_object_reference(word)) set_target(out, word);
  }
  // A known server with no recognisable target yields nothing, and `recognise` passes that on
  // without trying other parsers.
  if (out.target.empty()) return std::nullopt;
  return out;
}

/// `fastapi run|dev [path]`, `flask --app X run`.
std::optional<ServerInvocation> cli_server(std::string_view program, const Words& words, size_t first) {
  // `fastapi run` serves a file path rather than a module, so the result has `target_is_file` set
  // and the ASGI kind. It is returned even when no path follows.
  if (program == "fastapi") {
    if (first >= words.size() || (words[first] != "run" && words[first] != "dev")) return std::nullopt;
    ServerInvocation out{"fastapi", "", true, false, "asgi", std::nullopt, std::nullopt};
    for (size_t i = first + 1; i < words.size(); ++i) {
      const std::string& word = words[i];
      // The `--app` value names an object inside the file, not the file, so it is skipped and
      // never becomes the target.
      if (word == "--app") {
        ++i;  // the object name in the file, left to the search
        continue;
      }
      if (word.starts_with("-")) {
        if ((word == "--host" || word == "--port" || word == "--root-path" || word == "--workers" ||
             word == "--entrypoint") && i + 1 < words.size()) {
          ++i;
        }
        continue;
      }
      // The first remaining positional word is the path; later ones are ignored.
      if (out.target.empty()) out.target = word;
    }
    return out;
  }
  // `run` may appear anywhere among the words, and the last `--app` wins. Nothing is recognised
  // without both, or when the app is not an object reference.
  if (program == "flask") {
    ServerInvocation out{"flask", "", false, false, "wsgi", std::nullopt, std::nullopt};
    bool runs = false;
    for (size_t i = first; i < words.size(); ++i) {
      const std::string& word = words[i];
      if ((word == "--app" || word == "-A") && i + 1 < words.size()) set_target(out, words[++i]);
      else if (word.starts_with("--app=")) set_target(out, std::string_view(word).substr(6));
      else if (word == "run") runs = true;
    }
    if (!runs || out.target.empty() || !is_object_reference(out.target)) return std::nullopt;
    return out;
  }
  return std::nullopt;
}

// Options before the script are skipped, along with the value of those that take one. The first
// positional word decides the result: a `.js`, `.mjs` or `.cjs` file is the served script, and
// anything else ends the search.
std::optional<ServerInvocation> node_script(const Words& words, size_t first) {
  for (size_t i = first; i < words.size(); ++i) {
    const std::string_view word = words[i];
    if (word.starts_with("-")) {
      if ((word == "-r" || word == "--require" || word == "--import" || word == "--env-file") && i + 1 < words.size()) ++i;
      continue;
    }
    for (std::string_view ext : {".js", ".mjs", ".cjs"}) {
      if (word.ends_with(ext)) return ServerInvocation{"node", std::string(word), true, false, "", std::nullopt, std::nullopt};
    }
    return std::nullopt;
  }
  return std::nullopt;
}

bool is_runner(std::string_view program) {
  return program == "uv" || program == "poetry" || program == "pipenv" || program == "pdm" || program == "hatch" ||
         program == "rye" || program == "pixi";
}

bool is_prefix_wrapper(std::string_view program) {
  return program == "exec" || program == "env" || program == "ddtrace-run" || program == "opentelemetry-instrument" ||
         program == "dumb-init" || program == "tini" || program == "gosu" || program == "su-exec" || program == "nice" ||
         program == "doppler" || program == "dotenv";
}

// Each pass looks at the program at `first`. A wrapper moves `first` past itself and raises
// `depth`, so at most `kMaxUnwrap` layers are looked through before giving up.
std::optional<ServerInvocation> recognise(const Words& words, size_t first, int depth) {
  while (first < words.size() && depth < kMaxUnwrap) {
    const std::string_view program = program_name(words[first]);
    if (const ServerRow* row = row_of(program)) return python_server(*row, words, first + 1);
    if (auto cli = cli_server(program, words, first + 1)) return cli;
    // These two programs have no other reading, so a form that was rejected ends the search here.
    if (program == "fastapi" || program == "flask") return std::nullopt;
    if (program == "node") return node_script(words, first + 1);
    if (is_python(program)) {
      // `python -m server ...`; `python manage.py runserver` and scripts are not servers.
      if (first + 2 < words.size() && words[first + 1] == "-m") {
        ++depth;
        first += 2;
        continue;
      }
      return std::nullopt;
    }
    if ((program == "sh" || program == "bash" || program == "dash" || program == "ash") && first + 2 < words.size() &&
        words[first + 1] == "-c") {
      // The script is split into simple commands, and each is recognised afresh from its first
      // word; the first one that yields a server wins.
      for (const Words& inner : simple_commands(words[first + 2])) {
        if (auto found = recognise(inner, 0, depth + 1)) return found;
      }
      return std::nullopt;
    }
    // For `uv run --no-dev gunicorn site:app`, the words `uv`, `run` and every following word
    // starting with `-` are skipped, leaving `gunicorn` as the next program.
    if (is_runner(program) && first + 1 < words.size() && words[first + 1] == "run") {
      first += 2;
      // the runner's own options (`uv run --no-dev`), and `--` ending them
      while (first < words.size() && words[first].starts_with("-")) ++first;
      ++depth;
      continue;
    }
    if (is_prefix_wrapper(program) || program == "newrelic-admin") {
      ++first;
      if (program == "newrelic-admin" && first < words.size() && words[first] == "run-program") ++first;
      while (first < words.size() && (words[first].starts_with("-") || words[first].find('=') != std::string::npos)) ++first;
      ++depth;
      continue;
    }
    return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

// Without a colon, the whole text must be dotted. With one, the part before it must be dotted and
// the attribute must be an identifier, optionally followed by a call ending in `)`.
// `shop.main:create(debug=True)` passes, while `a:b:c` fails because `b:c` is not an identifier.
bool is_object_reference(std::string_view text) {
  const size_t colon = text.find(':');
  if (colon == std::string_view::npos) return is_dotted(text);
  std::string_view attr = text.substr(colon + 1);
  const size_t paren = attr.find('(');
  if (paren != std::string_view::npos) {
    if (!attr.ends_with(')')) return false;
    attr = attr.substr(0, paren);
  }
  return is_dotted(text.substr(0, colon)) && is_identifier(attr);
}

// Returns the first recognised command; the commands after it are not read.
std::optional<ServerInvocation> recognise_server(const std::vector<std::vector<std::string>>& commands) {
  std::optional<std::string> cd;
  for (const Words& words : commands) {
    // `cd backend && gunicorn ...`: later commands start there.
    if (words.size() == 2 && words[0] == "cd") {
      cd = cd && !words[1].starts_with('/') ? *cd + "/" + words[1] : words[1];
      continue;
    }
    if (auto found = recognise(words, 0, 0)) {
      found->cd = cd;
      return found;
    }
  }
  return std::nullopt;
}

}  // namespace tessan::ecosystems::deploy
