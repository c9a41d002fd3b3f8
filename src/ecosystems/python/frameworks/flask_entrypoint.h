// The Flask application a WSGI server would serve: from the caller's
// entrypoint option, from FLASK_APP in `.flaskenv`, or found in the modules
// where the Flask command line looks (and in the project's packages).
#pragma once

#include <string>
#include <string_view>

#include "ecosystems/python/frameworks/detection.h"
#include "ecosystems/python/modules/module_analysis.h"

namespace tessan::ecosystems::python::frameworks::flask {

/// The Flask application class as modules refer to it; calls of
/// `create_app`/`make_app` build one too.
const modules::AppClass& flask_class();

/// The value of the last `FLASK_APP` assignment in a dotenv text (`.flaskenv`),
/// unquoted; nothing when it has none.
std::optional<std::string> flask_app_setting(std::string_view dotenv);

/// Resolves the project's Flask application and adds a deploy target with it
/// to `result`, or a `TS506` when none is found.
void add_deploy_target(const Context& context, DetectorResult& result);

}  // namespace tessan::ecosystems::python::frameworks::flask
