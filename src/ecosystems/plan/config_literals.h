// Literal settings of JavaScript configuration files (`vite.config.ts`,
// `next.config.mjs`, ...) read from their tokens, never run.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessan::ecosystems::plan {

/// What a configuration says at one key path.
struct ConfigSetting {
  /// The first string literal at the path.
  std::optional<std::string> literal;
  /// The key occurs with a value that is not a string literal, or with
  /// differing literals: the literal (if any) is not certain.
  bool uncertain = false;

  bool present() const { return literal || uncertain; }
};

/// The setting at `path` (keys from the outside in, such as {"build",
/// "outDir"}) of any object literal in `text` that is not itself the value
/// of a property: the exported object, the object a `defineConfig(...)`
/// callback returns, or a variable later exported. A property's value
/// counts as inside it when it is an object, an array or the arguments of
/// a call (`adapter: adapter({ pages: "site" })` is at {"adapter",
/// "pages"}). The reading is linear in the text and never fails.
ConfigSetting config_setting(std::string_view text, const std::vector<std::string_view>& path);

/// The string literals of `text` that start with `prefix`, in order (the
/// module names of its imports, for example).
std::vector<std::string> literals_starting_with(std::string_view text, std::string_view prefix);

}  // namespace tessan::ecosystems::plan
