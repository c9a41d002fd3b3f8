// The production servers that serve a Python WSGI or ASGI application,
// and the command each takes for an application object or a factory.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/records.h"

namespace tessan::ecosystems::plan {

/// What the start command serves.
struct ServeTarget {
  model::Entrypoint entrypoint;
  /// The entrypoint's module file relative to its import root
  /// (`app/main.py`), for servers that take a file.
  std::optional<std::string> module_file;
  bool is_fastapi = false;
  bool is_flask = false;
};

struct StartChoice {
  model::Command command;
  /// The server to add when the application declares none.
  std::optional<std::string> missing_server;
};

/// The start command for `target` with the servers of `declared` (the
/// normalised names of the production dependencies, with `fastapi[standard]`
/// counted as "fastapi-cli" and "uvicorn"), binding all interfaces on
/// `port`: `argv` with the port as a literal, `command` with `${PORT:-port}`.
/// Nothing when no server takes the target (a factory only some take).
std::optional<StartChoice> python_start(const ServeTarget& target, const std::vector<std::string>& declared,
                                        uint32_t port);

/// The development server with reloading for `target`: `fastapi dev` when
/// the FastAPI command is declared, Flask's own, else uvicorn for ASGI.
/// Nothing for other WSGI applications (Django's is `manage.py runserver`).
std::optional<model::Command> python_dev(const ServeTarget& target, const std::vector<std::string>& declared);

}  // namespace tessan::ecosystems::plan
