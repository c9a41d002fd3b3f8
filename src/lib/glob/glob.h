// Path globs: one compiler and matcher core serving three dialects.
//
//  * Script patterns and uv workspace member globs share the "path" dialect:
//    `?` and `*` never match `/`, `**` spans whole components, `[...]` and
//    `[!...]`/`[^...]` classes, `{a,b}` alternatives, `\` escapes, ASCII
//    letters compared case-insensitively, and no special leading `.`.
//  * Node workspace patterns use the "workspace" dialect: `?`, `*`, `**`
//    (only as a whole component), `[...]` and `[!...]` classes that never
//    match `/`, no alternatives or escapes, ASCII case folded; a pattern that
//    breaks these rules fails with "Pattern syntax error near position {}: {}".
//
// Patterns match whole texts. Matching runs a set-of-states automaton, so its
// cost is bounded by (text length × pattern size) whatever the pattern.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tessan::glob {

struct Program;  // the compiled automaton (program.h)

/// A compiled pattern: immutable, cheap to copy, safe to share between
/// threads.
class Pattern {
 public:
  explicit Pattern(std::shared_ptr<const Program> program) : program_(std::move(program)) {}
  /// Whether the whole of `text` (UTF-8) matches.
  bool matches(std::string_view text) const;

 private:
  std::shared_ptr<const Program> program_;
};

/// A compiled pattern, or the compiler's error text.
struct Compiled {
  std::optional<Pattern> pattern;
  std::string error;  ///< set exactly when `pattern` is empty
  explicit operator bool() const { return pattern.has_value(); }
};

/// Script patterns (path dialect). The caller checks the pattern's shape
/// (no leading `/`, no `\`, no `.`/`..` components) before compiling.
Compiled compile_script_pattern(std::string_view pattern);

/// uv workspace member and exclude globs (path dialect): every leading "./"
/// is removed first; an invalid glob yields nothing (it matches nothing).
std::optional<Pattern> compile_member_glob(std::string_view pattern);
/// `compile_member_glob` and match in one step; false for an invalid glob.
bool member_glob_matches(std::string_view pattern, std::string_view path);

/// One alternative of a cleaned, brace-expanded Node workspace pattern
/// (workspace dialect); errors read "Pattern syntax error near position
/// {}: {}" with the 0-based character position.
Compiled compile_workspace_glob(std::string_view pattern);

}  // namespace tessan::glob
