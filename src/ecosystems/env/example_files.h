// Example environment files that an application keeps beside its code to
// list the variables it expects (`.env.example` and its siblings). The
// real `.env` holds secrets and is never read.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fileset/file_set.h"
#include "model/records.h"

namespace tessan::ecosystems::env {

/// The example file names looked for in an application directory, in order.
inline constexpr std::string_view kExampleFileNames[] = {".env.example", ".env.sample", ".env.template",
                                                         "env.example"};

/// Variables of an example file's text: one per `NAME=value` line (an
/// `export ` prefix allowed; blank lines, `#` comments and lines without a
/// valid name skipped), in line order, each with source "env-example",
/// confidence "medium", value kind "unknown", and a default when the value
/// is not empty. A later line for the same name replaces nothing: the
/// first one stands.
std::vector<model::EnvVar> parse_example_file(std::string_view text, const std::string& path);

/// The variables of every example file of the application directory `dir`
/// ("" or "." for the root) and of the directories `more` (repository
/// paths, "" for the root) whose environment files the application loads.
/// The files are requested from an inventory as configuration when their
/// content is missing.
std::vector<model::EnvVar> example_file_vars(const fileset::FileSet& files, std::string_view dir,
                                             const std::vector<std::string>& more = {});

/// The directories of the environment files that the compose file of the
/// application directory (`compose.yaml`, `docker-compose.yml`, ...) names
/// under `env_file`, such as `docker` for `env_file: ./docker/.env`.
std::vector<std::string> compose_env_dirs(const fileset::FileSet& files, std::string_view dir);

/// `relative` (a path as a configuration writes it: `../..`, `./docker`)
/// taken from the repository directory `base`; nothing when it is absolute
/// or climbs above the repository root.
std::optional<std::string> repository_path(std::string_view base, std::string_view relative);

}  // namespace tessan::ecosystems::env
