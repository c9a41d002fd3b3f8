// The environment variables a Node package reads, found statically in its
// own source files and its example environment files.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "ecosystems/env/sources.h"
#include "fileset/file_set.h"
#include "model/records.h"

namespace tessan::ecosystems::node::env {

struct NodeEnvScan {
  std::vector<model::EnvVar> reads;  ///< one record per read, not yet merged
  std::vector<model::Diagnostic> diagnostics;
};

/// Name prefixes whose variables the frameworks build into client code
/// (Vite, Next.js, SvelteKit and Astro, Nuxt, Expo, Create React App); a
/// read of such a variable has the source "client-bundle" and every such
/// variable the exposure "client".
inline constexpr std::string_view kClientPrefixes[] = {"VITE_",        "NEXT_PUBLIC_", "PUBLIC_",
                                                       "NUXT_PUBLIC_", "EXPO_PUBLIC_", "REACT_APP_"};

/// Whether a source file's `import.meta.env` reads end up in a browser
/// bundle: any file but those that run on the server only (`*.server.*`,
/// below a `server` or `api` directory, Astro components, configuration).
bool is_client_file(std::string_view path);

/// Variables one source text reads: `process.env.X`, `process.env["X"]`,
/// `import.meta.env.X` (Vite's built-in `MODE`, `DEV`, `PROD`, `SSR` and
/// `BASE_URL` excepted), and destructuring `const { X, Y = "d" } =
/// process.env`, and SvelteKit's `$env/static/*` imports (required: the
/// build fails without them) and `$env/dynamic/*` `env.X` reads. A read
/// followed by `||` or `??` and a value has a default. Names no
/// environment accepts are refused and reads beyond the per-file work
/// budget are not taken, each with an info diagnostic in `diagnostics`.
void find_reads(std::string_view text, const std::string& path, std::vector<model::EnvVar>& out,
                std::vector<model::Diagnostic>& diagnostics);

/// Reads the package's own source files below `dir` ("" or "." for the
/// root; not in dependencies, build output or test directories, no test or
/// declaration files) in path order within the per-application budget, and
/// its example environment files. `manifests` (sources.h), when given,
/// serves every package of one scan.
NodeEnvScan package_env_vars(const fileset::FileSet& files, std::string_view dir,
                             const ecosystems::env::ManifestDirs* manifests = nullptr);

}  // namespace tessan::ecosystems::node::env
