// What the configuration files of a Node package say about its
// environment: variables declared by a framework's configuration (Nuxt's
// `runtimeConfig`), names the build defines itself (Next.js's `env`), and
// environment files loaded from another directory (Vite's `envDir`,
// `@next/env`'s `loadEnvConfig`, `dotenv -e` and `--env-file` in scripts).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "model/records.h"

namespace tessan::ecosystems::node::env {

/// Whether a file name is one of `stem.config.*` (`nuxt`, `next`, `vite`).
bool is_config_of(std::string_view name, std::string_view stem);

/// The variables of the `runtimeConfig` object of a `nuxt.config.*` text:
/// each key, nested keys joined, becomes `NUXT_<KEY>` (`NUXT_PUBLIC_<KEY>`
/// under `public`), camelCase spelt as SCREAMING_SNAKE_CASE, as Nuxt maps
/// them at run time.
void nuxt_runtime_config(std::string_view text, const std::string& path, std::vector<model::EnvVar>& out);

/// The keys of the `env` object of a `next.config.*` text: Next.js inlines
/// them at build time, so a read of one elsewhere is no variable to set.
std::vector<std::string> next_build_env_keys(std::string_view text);

/// A relative path a source text loads environment files from, and whether
/// Vite's `envDir` names it (else `@next/env`'s `loadEnvConfig(...)`).
struct EnvDirLiteral {
  std::string path;
  bool vite = false;
};
std::vector<EnvDirLiteral> env_dir_literals(std::string_view text);

/// Relative paths of the environment files that a `package.json` text's
/// scripts load: `dotenv -e <path>` (dotenv-cli) and `--env-file[=]<path>`.
std::vector<std::string> script_env_files(std::string_view package_json);

/// Relative paths of the files that a `package.json` text's scripts run
/// with `node <path>`, such as Express's `./bin/www`, which need no extension.
std::vector<std::string> script_node_entries(std::string_view package_json);

/// `camelCase` or `kebab-case` spelt as `CAMEL_CASE`.
std::string screaming_snake(std::string_view key);

}  // namespace tessan::ecosystems::node::env
