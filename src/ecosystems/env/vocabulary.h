// The closed vocabulary of `EnvVar` records: every value of `value_kind`,
// `source` and `confidence` a producer may write. This table owns the words;
// producers and the merge use these constants.
#pragma once

#include <string_view>

namespace tessan::ecosystems::env {

// `value_kind`: the shape of value the application expects.
inline constexpr std::string_view kKindString = "string";    ///< text, or a read that does not say
inline constexpr std::string_view kKindInteger = "integer";  ///< `int`, django-environ `env.int`, decouple `cast=int`
inline constexpr std::string_view kKindFloat = "float";      ///< `float`, `Decimal`
inline constexpr std::string_view kKindBoolean = "boolean";  ///< `bool`, `env.bool`, `cast=bool`
inline constexpr std::string_view kKindSecret = "secret";    ///< `SecretStr`, `SecretBytes`
inline constexpr std::string_view kKindUrl = "url";          ///< `AnyUrl`, `HttpUrl`, `PostgresDsn`, ... `env.db`
inline constexpr std::string_view kKindList = "list";        ///< `list[...]`, `set`, `tuple`, `env.list`, `Csv()`
inline constexpr std::string_view kKindJson = "json";        ///< `dict`, `Json`, `env.json`
inline constexpr std::string_view kKindUnknown = "unknown";  ///< any other type; example-file entries

// `source`: how the variable was found. A variable that an example file
// also lists carries its code source followed by kExampleSuffix.
/// `os.environ[...]`, `os.environ.get`, `os.environ.setdefault`, `os.getenv`
inline constexpr std::string_view kSourceOsEnviron = "os-environ";
inline constexpr std::string_view kSourcePydantic = "pydantic-settings";  ///< a field of a BaseSettings class
inline constexpr std::string_view kSourceDjangoEnviron = "django-environ";
inline constexpr std::string_view kSourceDecouple = "python-decouple";
inline constexpr std::string_view kSourceEnvirons = "environs";           ///< `Env()` of environs
inline constexpr std::string_view kSourceStarlette = "starlette-config";  ///< starlette's `Config`
/// `dj_database_url.config()`, which reads DATABASE_URL unless told another name.
inline constexpr std::string_view kSourceDatabaseUrl = "dj-database-url";
inline constexpr std::string_view kSourceProcessEnv = "process-env";          ///< `process.env.X`, destructuring
inline constexpr std::string_view kSourceImportMetaEnv = "import-meta-env";   ///< `import.meta.env.X`
/// SvelteKit's `$env/static/...` imports and `$env/dynamic/...` `env` reads.
inline constexpr std::string_view kSourceSvelteKit = "sveltekit-env";
/// A Node read of a name with a prefix the frameworks build into client
/// code (`VITE_`, `NEXT_PUBLIC_`, `PUBLIC_`, `NUXT_PUBLIC_`): the value ends
/// up in the browser bundle, so it must not be a secret.
inline constexpr std::string_view kSourceClientBundle = "client-bundle";
/// A key of Nuxt's `runtimeConfig`, which Nuxt overrides from `NUXT_...`.
inline constexpr std::string_view kSourceNuxtRuntimeConfig = "nuxt-runtime-config";
inline constexpr std::string_view kSourceExample = "env-example";  ///< only an example file lists it
/// A deploy file expects it from whoever deploys (`ARG X`, `${X}`, a compose
/// `environment` key without a value); its value is never kept.
inline constexpr std::string_view kSourceDeployFile = "deploy-file";
inline constexpr std::string_view kExampleSuffix = "+env-example";

// `exposure`: where the value ends up.
inline constexpr std::string_view kExposureServer = "server";
inline constexpr std::string_view kExposureClient = "client";  ///< built into code sent to browsers or apps

/// Name endings of variables that hold credentials: a deploy form keeps
/// their values hidden.
inline constexpr std::string_view kSecretSuffixes[] = {"_KEY", "_SECRET", "_TOKEN", "_PASSWORD", "_DSN"};

/// Whether a name ends like a credential's (ASCII letters compared in any case).
inline bool names_credential(std::string_view name) {
  for (std::string_view suffix : kSecretSuffixes) {
    if (name.size() < suffix.size()) continue;
    const std::string_view end = name.substr(name.size() - suffix.size());
    bool same = true;
    for (size_t i = 0; i < end.size() && same; ++i) {
      const char c = end[i] >= 'a' && end[i] <= 'z' ? static_cast<char>(end[i] - 'a' + 'A') : end[i];
      same = c == suffix[i];
    }
    if (same) return true;
  }
  return false;
}

// `confidence`: "high" for literal reads and settings fields, "medium" for
// names only an example file lists, "low" where a heuristic decided.
inline constexpr std::string_view kHigh = "high";
inline constexpr std::string_view kMedium = "medium";
inline constexpr std::string_view kLow = "low";

}  // namespace tessan::ecosystems::env
