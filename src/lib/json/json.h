// A strict JSON reader (RFC 8259): no comments, no trailing commas, no
// byte-order mark, no NaN or Infinity. It stops at the first error and
// describes it with a fixed phrase and the line and column where it was met.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessan::json {

/// Nesting bound: the array or object that would be the 128th level of
/// nesting is refused with "recursion limit exceeded".
inline constexpr size_t kMaxDepth = 128;

/// Every way a text can fail to be a JSON document. `error_phrase` owns the
/// words for each.
enum class ErrorCode : uint8_t {
  eof_while_parsing_list,
  eof_while_parsing_object,
  eof_while_parsing_string,
  eof_while_parsing_value,
  expected_colon,
  expected_list_comma_or_end,
  expected_object_comma_or_end,
  expected_ident,
  expected_value,
  invalid_escape,
  invalid_number,
  number_out_of_range,
  invalid_unicode_code_point,
  control_character_while_parsing_string,
  key_must_be_a_string,
  lone_leading_surrogate_in_hex_escape,
  trailing_comma,
  trailing_characters,
  unexpected_end_of_hex_escape,
  recursion_limit_exceeded,
};

/// The fixed phrase of `code`, such as "expected `:`".
std::string_view error_phrase(ErrorCode code);

/// The first problem of a text. `line` counts from 1; `column` counts bytes
/// from the start of that line, so that 1 is its first byte (0 when the
/// problem sits before anything on the line, as in an empty text).
struct ParseError {
  ErrorCode code;
  size_t line = 1;
  size_t column = 0;

  /// "{phrase} at line {line} column {column}".
  std::string describe() const;
};

/// One JSON value. Objects hold their members sorted by key, byte-wise, one
/// per key: when a document repeats a key, the last occurrence is kept.
/// Numbers keep their source text; only its range has been checked.
class Value {
 public:
  enum class Kind : uint8_t { null, boolean, number, string, array, object };
  struct Member;

  Value() = default;
  static Value boolean(bool b);
  static Value number(std::string source_text);
  static Value string(std::string text);
  static Value array(std::vector<Value> items);
  /// Sorts `members` by key and keeps the last of every repeated key.
  static Value object(std::vector<Member> members);

  Kind kind() const { return kind_; }
  bool is_null() const { return kind_ == Kind::null; }
  bool is_bool() const { return kind_ == Kind::boolean; }
  bool is_number() const { return kind_ == Kind::number; }
  bool is_string() const { return kind_ == Kind::string; }
  bool is_array() const { return kind_ == Kind::array; }
  bool is_object() const { return kind_ == Kind::object; }

  bool as_bool() const { return boolean_; }
  /// The decoded text of a string; the source text of a number.
  const std::string& text() const { return text_; }
  const std::vector<Value>& items() const { return items_; }
  const std::vector<Member>& members() const { return members_; }
  /// The member named exactly `key`, or null when there is none (or this is
  /// not an object).
  const Value* find(std::string_view key) const;

 private:
  Kind kind_ = Kind::null;
  bool boolean_ = false;
  std::string text_;
  std::vector<Value> items_;
  std::vector<Member> members_;
};

struct Value::Member {
  std::string key;
  Value value;
};

/// The outcome of reading one document: the root value, or the first error
/// (and then `value` is null).
struct ParseResult {
  Value value;
  std::optional<ParseError> error;

  bool ok() const { return !error.has_value(); }
};

/// Reads `text` as one JSON document; white space (space, tab, line feed,
/// carriage return) may surround the root value.
ParseResult parse(std::string_view text);

}  // namespace tessan::json
