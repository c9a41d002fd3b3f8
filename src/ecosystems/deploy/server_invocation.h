// What a process command runs, when it is a server we know: the Python
// servers with the object they serve (`gunicorn site:app`, `uvicorn
// --factory shop.main:create`, `fastapi run app/main.py`, `flask --app
// site run`, `python -m uvicorn ...`), and Node scripts (`node
// dist/main.js`). Wrappers that only run the next command (`uv run`,
// `poetry run`, `sh -c '...'`, `exec`, `ddtrace-run`) are looked through.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tessan::ecosystems::deploy {

struct ServerInvocation {
  std::string server;  ///< "gunicorn", "uvicorn", ..., "fastapi", "flask", "node"
  /// `module:attr` or `module` as written (a factory's call parentheses
  /// removed); for `fastapi run` and `node` the file path as written.
  std::string target;
  bool target_is_file = false;
  bool is_factory = false;
  std::string kind;  ///< "asgi", "wsgi", or empty when the server serves both
  /// `--chdir`, `--app-dir`, `--pythonpath` as written, when given.
  std::optional<std::string> import_dir;
  /// The directory an earlier `cd DIR` of the same command moved to.
  std::optional<std::string> cd;
};

/// The first server among the simple commands of a process.
std::optional<ServerInvocation> recognise_server(const std::vector<std::vector<std::string>>& commands);

/// Whether `text` is `module`, `module:attr` or `module:attr(...)` with
/// dotted identifiers.
bool is_object_reference(std::string_view text);

}  // namespace tessan::ecosystems::deploy
