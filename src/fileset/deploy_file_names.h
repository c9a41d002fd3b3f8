// Which file names are deploy files (Dockerfiles, Procfiles, compose files,
// platform configurations): one table, read by the request rules and by
// the deploy-file readers alike.
#pragma once

#include <optional>
#include <string_view>

namespace tessan::fileset {

/// The deploy-file kind a file of this name may be: "dockerfile",
/// "procfile", "compose", "fly", "render", "railway", "app-engine",
/// "heroku", "vercel", "netlify", "uwsgi" or "gunicorn". `app.yaml` and
/// `app.json` are only candidates: their content decides.
std::optional<std::string_view> deploy_file_kind(std::string_view name);

}  // namespace tessan::fileset
