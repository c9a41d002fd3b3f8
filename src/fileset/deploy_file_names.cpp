/*
 * Maps a bare file name to one deploy-file kind by testing a fixed sequence of name rules, the
 * Dockerfile test first, so a name that fits several rules takes the earliest:
 * `Procfile.dockerfile` is a dockerfile, not a procfile.
 */
#include "fileset/deploy_file_names.h"

namespace tessan::fileset {

namespace {

// Case-sensitive: `compose.YML` is not a compose file.
bool is_yaml_extension(std::string_view rest) { return rest == "yml" || rest == "yaml"; }

/// `docker-compose.yml`, `compose.yaml`, `docker-compose.prod.yml`, ...
bool is_compose(std::string_view name) {
  for (std::string_view stem : {std::string_view("docker-compose."), std::string_view("compose.")}) {
    if (!name.starts_with(stem)) continue;
    const std::string_view rest = name.substr(stem.size());
    // The extension is the text after the last dot, or the whole remainder when it has none:
    // `compose.yml` leaves `yml`, and `docker-compose.prod.yml` leaves `prod.yml` and then `yml`.
    const size_t dot = rest.rfind('.');
    if (is_yaml_extension(dot == std::string_view::npos ? rest : rest.substr(dot + 1))) return true;
  }
  return false;
}

bool is_dockerfile(std::string_view name) {
  // Tested before the prefix rule below, which would otherwise take `Dockerfile.dockerignore`.
  if (name.ends_with(".dockerignore")) return false;
  for (std::string_view base : {std::string_view("Dockerfile"), std::string_view("Containerfile")}) {
    // A variant needs a dot right after the base: `Dockerfile.dev` matches, `Dockerfiles` does
    // not.
    if (name == base || (name.starts_with(base) && name.size() > base.size() && name[base.size()] == '.')) return true;
  }
  return name.ends_with(".Dockerfile") || name.ends_with(".dockerfile") || name.ends_with(".Containerfile");
}

}  // namespace

// First matching row wins.
std::optional<std::string_view> deploy_file_kind(std::string_view name) {
  if (is_dockerfile(name)) return "dockerfile";
  if (name == "Procfile" || name.starts_with("Procfile.")) return "procfile";
  if (is_compose(name)) return "compose";
  if (name == "fly.toml" || (name.starts_with("fly.") && name.ends_with(".toml"))) return "fly";
  if (name == "render.yaml" || name == "render.yml") return "render";
  if (name == "railway.toml" || name == "railway.json") return "railway";
  if (name == "app.yaml") return "app-engine";
  if (name == "app.json") return "heroku";
  if (name == "vercel.json" || name == "vercel.toml") return "vercel";
  if (name == "netlify.toml") return "netlify";
  if (name == "uwsgi.ini") return "uwsgi";
  if (name == "gunicorn.conf.py") return "gunicorn";
  return std::nullopt;
}

}  // namespace tessan::fileset
