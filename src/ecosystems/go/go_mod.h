// go.mod, read line by line (https://go.dev/ref/mod#go-mod-file): the
// module path, the `go` and `toolchain` directives and the requirements.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessan::ecosystems::go {

struct GoRequire {
  std::string path;
  std::string version;
  bool indirect = false;
};

struct GoMod {
  std::optional<std::string> module;
  std::optional<std::string> go;
  std::optional<std::string> toolchain;
  std::vector<GoRequire> requires_;
};

GoMod read_go_mod(std::string_view text);

/// A module path without its major-version suffix (`/v2`, `/v5`).
std::string_view without_major_version(std::string_view path);

}  // namespace tessan::ecosystems::go
