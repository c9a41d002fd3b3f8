// Splits JavaScript and TypeScript source into tokens (ECMAScript 2024,
// clause 12 "ECMAScript Language: Lexical Grammar"): identifiers,
// punctuators, numbers, strings, template literal parts (with substitutions
// nested to any depth) and regular expression literals. Comments and white
// space are dropped. Whether `/` starts a regular expression is decided by
// the previous token, as the grammar's goal symbols would in nearly all
// code. The tokenizer never fails: bytes it cannot make into a token become
// one-byte `error` tokens, and an unterminated string, template or regular
// expression ends at the end of its line (or of the text for a template)
// as an `error` token. Time and memory are linear in the text length.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace tessan::jstokens {

enum class Kind : uint8_t {
  identifier,      ///< names and keywords alike (`process`, `const`, `$x`)
  private_name,    ///< `#field`
  punctuator,      ///< `.`, `?.`, `=`, `=>`, `{`, `...`
  number,
  string,          ///< '...' or "..."
  template_full,   ///< `...` without substitutions
  template_head,   ///< `...${
  template_middle, ///< }...${
  template_tail,   ///< }...`
  regexp,          ///< /.../flags
  error,           ///< something that could not be read
};

struct Token {
  Kind kind = Kind::error;
  /// A line terminator stands between this token and the previous one.
  bool newline_before = false;
  uint32_t begin = 0;  ///< byte range [begin, end) into the text
  uint32_t end = 0;
};

/// The tokens of `text` in order. A leading byte-order mark and a `#!` line
/// are skipped.
std::vector<Token> tokenize(std::string_view text);

/// The value of a `string` or `template_full` token without escapes; false
/// when it holds a backslash or is unterminated.
bool plain_string_value(std::string_view token, std::string_view& value);

}  // namespace tessan::jstokens
