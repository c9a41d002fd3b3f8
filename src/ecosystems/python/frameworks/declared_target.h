// A start target that a deploy file names, handed to the Python resolvers
// to validate and rank beside what their own search finds. The deploy-file
// readers produce these; the resolvers never parse a deploy file.
#pragma once

#include <string>

namespace tessan::ecosystems::python::frameworks {

/// `gunicorn site:app` in a Procfile, `uvicorn --factory shop.main:create`
/// in a Dockerfile's CMD, `wsgi_app` in gunicorn.conf.py, `module =` in
/// uwsgi.ini.
struct DeclaredTarget {
  std::string project_dir;  ///< the Python project the file is tied to ("." for the root)
  std::string module;       ///< dotted module name as written
  std::string attribute;    ///< empty when the server's default name applies
  bool is_factory = false;  ///< `m:f()` or a `--factory` flag
  std::string import_root;  ///< directory the module imports from ("." for the root)
  std::string server;       ///< "gunicorn", "uvicorn", "hypercorn", "granian", "daphne", ...
  std::string kind;         ///< "asgi", "wsgi", or empty when the server serves both
  std::string source_path;  ///< the deploy file that names it
};

}  // namespace tessan::ecosystems::python::frameworks
