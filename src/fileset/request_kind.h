// What a requested file is for, decided from its path alone.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tessan::fileset {

inline constexpr uint32_t kIgnoreRulesPriority = 0;
inline constexpr uint32_t kScriptHintPriority = 40;

/// One answer of `analyze` asks for the files of one priority class, in path
/// order, up to this many bytes of content (at least one file) ...
inline constexpr uint64_t kRequestBatchBytes = 8 * 1024 * 1024;
/// ... and at most this many files.
inline constexpr uint64_t kRequestBatchFiles = 4096;

struct RequestKind {
  std::string_view reason;
  uint32_t priority = 0;
};

/// The reason and priority of a request for `path` (lower is more urgent):
/// "application manifest" 10, "ignore rules" 0, "runtime metadata" 20,
/// "script discovery hint" 40, "application configuration" 30.
RequestKind request_kind(std::string_view path);

/// Whether the path's extension (text after its last `.`) is a Python or
/// JavaScript/TypeScript source extension, or that of a single-file
/// component (`.vue`, `.svelte`, `.astro`).
bool is_script(std::string_view path);

/// `manage.py`, `setup.py`, `*.config.*` files and deploy files in Python
/// (`gunicorn.conf.py`): scripts that are read as
/// configuration, so they may be requested without being allowed first.
bool is_manifest_or_config_script(std::string_view path);

/// The last `/`-separated component.
std::string_view basename(std::string_view path);

}  // namespace tessan::fileset
