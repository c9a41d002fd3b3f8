/*
 * Parses go.mod text line by line into a GoMod holding the first module, go and toolchain values
 * and each require entry with its version and an indirect flag. Parenthesized blocks are tracked
 * by their opening verb, and only require blocks add entries. Require paths that fail a character
 * check are dropped. without_major_version strips a trailing `/vN` element, so module paths
 * compare across major versions.
 */
#include "ecosystems/go/go_mod.h"

#include "ecosystems/stacks/line_reader.h"

namespace tessan::ecosystems::go {

namespace {

using stacks::trim;

/// A token of a directive: a quoted string ("..." or `...`) or a bare word.
std::string unquote(std::string_view token) {
  // A token loses its quote marks only when both ends carry the same mark; a lone or unmatched
  // quote is kept as it is.
  if (token.size() >= 2 && (token.front() == '"' || token.front() == '`') && token.back() == token.front()) {
    return std::string(token.substr(1, token.size() - 2));
  }
  return std::string(token);
}

/// Whether `path` can be a module path: letters, digits and the few marks
/// module paths use (https://go.dev/ref/mod#go-mod-file-ident), within a
/// length no real path reaches.
bool plausible_module_path(std::string_view path) {
  if (path.empty() || path.size() > 512) return false;
  for (char c : path) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                    c == '/' || c == '-' || c == '_' || c == '~' || c == '+';
    if (!ok) return false;
  }
  return true;
}

void add_require(GoMod& mod, std::string_view body, bool indirect) {
  const stacks::Words words = stacks::split_first_word(body);
  if (!plausible_module_path(unquote(words.first))) return;
  mod.requires_.push_back(
      GoRequire{unquote(words.first), std::string(stacks::split_first_word(words.rest).first), indirect});
}

}  // namespace

GoMod read_go_mod(std::string_view text) {
  GoMod mod;
  std::string_view block;  // the verb of an open "( ... )" block
  for (std::string_view raw : stacks::lines_of(text)) {
    const std::string_view code = trim(stacks::before_comment(raw, "//"));
    // Looked for on the raw line, because `code` already has the comment cut away.
    const bool indirect = raw.find("// indirect") != std::string_view::npos;
    if (!block.empty()) {
      if (code == ")") {
        block = {};
      } else if (block == "require") {
        add_require(mod, code, indirect);
      }
      continue;
    }
    const stacks::Words words = stacks::split_first_word(code);
    // Any verb opens a block, so the lines of a `replace (` or `exclude (` block are skipped until
    // ")" rather than read as directives.
    if (words.rest == "(") {
      block = words.first;
      continue;
    }
    const std::string value = unquote(stacks::split_first_word(words.rest).first);
    // Only the first module, go or toolchain directive counts; later ones are ignored.
    if (words.first == "module" && !value.empty() && !mod.module) {
      mod.module = value;
    } else if (words.first == "go" && !value.empty() && !mod.go) {
      mod.go = value;
    } else if (words.first == "toolchain" && !value.empty() && !mod.toolchain) {
      mod.toolchain = value;
    } else if (words.first == "require") {
      add_require(mod, words.rest, indirect);
    }
  }
  return mod;
}

std::string_view without_major_version(std::string_view path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return path;
  const std::string_view last = path.substr(slash + 1);
  // For example, `github.com/labstack/echo/v4` gives `github.com/labstack/echo`, while a last
  // element of `v` alone or `v4beta` keeps the path whole.
  if (last.size() < 2 || last[0] != 'v') return path;
  for (char c : last.substr(1)) {
    if (c < '0' || c > '9') return path;
  }
  return path.substr(0, slash);
}

}  // namespace tessan::ecosystems::go
