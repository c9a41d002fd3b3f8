/*
 * Joins each dialect's parser to the emitter: `finish` hands back the parser's error text, or
 * wraps the emitted program, always case-folding, in a shared Pattern.
 */
#include "lib/glob/glob.h"

#include "lib/glob/dialects.h"
#include "lib/glob/program.h"

namespace tessan::glob {

namespace {

Compiled finish(std::variant<Parsed, std::string> parsed, bool whole_match_all) {
  Compiled out;
  if (auto* error = std::get_if<std::string>(&parsed)) {
    out.error = std::move(*error);
    return out;
  }
  auto program = std::make_shared<Program>(
      emit_program(std::move(std::get<Parsed>(parsed)), /*fold_case=*/true, whole_match_all));
  out.pattern.emplace(std::move(program));
  return out;
}

}  // namespace

Compiled compile_script_pattern(std::string_view pattern) {
  return finish(parse_path_glob(pattern), /*whole_match_all=*/true);
}

std::optional<Pattern> compile_member_glob(std::string_view pattern) {
  while (pattern.substr(0, 2) == "./") pattern.remove_prefix(2);
  return finish(parse_path_glob(pattern), /*whole_match_all=*/true).pattern;
}

bool member_glob_matches(std::string_view pattern, std::string_view path) {
  // Compiles anew on each call; an invalid glob yields no Pattern, hence false.
  const auto compiled = compile_member_glob(pattern);
  return compiled && compiled->matches(path);
}

Compiled compile_workspace_glob(std::string_view pattern) {
  return finish(parse_workspace_glob(pattern), /*whole_match_all=*/false);
}

}  // namespace tessan::glob
