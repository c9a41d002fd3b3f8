// The Django application a WSGI or ASGI server would serve: the caller's
// entrypoint option, else what the settings module names
// (`WSGI_APPLICATION`, `ASGI_APPLICATION`, or Django's default
// `<project>.wsgi.application`), found from the `DJANGO_SETTINGS_MODULE`
// default of `manage.py` or of a package's `wsgi.py`/`asgi.py`.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "ecosystems/python/frameworks/detection.h"

namespace tessan::ecosystems::python::frameworks::django {

/// The first `DJANGO_SETTINGS_MODULE` default a module text sets, as in
/// `os.environ.setdefault("DJANGO_SETTINGS_MODULE", "site.settings")` or
/// `os.environ["DJANGO_SETTINGS_MODULE"] = "site.settings"`.
std::optional<std::string> settings_default(std::string_view text);

/// Resolves the project's Django application and adds a deploy target with
/// it to `result`, or a `TS506` saying what is missing.
void add_deploy_target(const Context& context, DetectorResult& result);

}  // namespace tessan::ecosystems::python::frameworks::django
