// JSON values and the words of the reader's errors.
#include <algorithm>

#include "lib/json/json.h"

namespace tessan::json {

// Maps each reader error code to the phrase that describe prints; a code outside the listed
// enumerators, such as one cast from an integer, falls past the switch to the generic text at the
// end.
std::string_view error_phrase(ErrorCode code) {
  switch (code) {
    case ErrorCode::eof_while_parsing_list: return "EOF while parsing a list";
    case ErrorCode::eof_while_parsing_object: return "EOF while parsing an object";
    case ErrorCode::eof_while_parsing_string: return "EOF while parsing a string";
    case ErrorCode::eof_while_parsing_value: return "EOF while parsing a value";
    case ErrorCode::expected_colon: return "expected `:`";
    case ErrorCode::expected_list_comma_or_end: return "expected `,` or `]`";
    case ErrorCode::expected_object_comma_or_end: return "expected `,` or `}`";
    case ErrorCode::expected_ident: return "expected ident";
    case ErrorCode::expected_value: return "expected value";
    case ErrorCode::invalid_escape: return "invalid escape";
    case ErrorCode::invalid_number: return "invalid number";
    case ErrorCode::number_out_of_range: return "number out of range";
    case ErrorCode::invalid_unicode_code_point: return "invalid unicode code point";
    case ErrorCode::control_character_while_parsing_string:
      return "control character (\\u0000-\\u001F) found while parsing a string";
    case ErrorCode::key_must_be_a_string: return "key must be a string";
    case ErrorCode::lone_leading_surrogate_in_hex_escape: return "lone leading surrogate in hex escape";
    case ErrorCode::trailing_comma: return "trailing comma";
    case ErrorCode::trailing_characters: return "trailing characters";
    case ErrorCode::unexpected_end_of_hex_escape: return "unexpected end of hex escape";
    case ErrorCode::recursion_limit_exceeded: return "recursion limit exceeded";
  }
  return "invalid JSON";
}

std::string ParseError::describe() const {
  std::string out(error_phrase(code));
  out += " at line ";
  out += std::to_string(line);
  out += " column ";
  out += std::to_string(column);
  return out;
}

Value Value::boolean(bool b) {
  Value v;
  v.kind_ = Kind::boolean;
  v.boolean_ = b;
  return v;
}

// Keeps the number's exact source text rather than a converted value, so digits beyond double
// precision are kept as written.
Value Value::number(std::string source_text) {
  Value v;
  v.kind_ = Kind::number;
  v.text_ = std::move(source_text);
  return v;
}

Value Value::string(std::string text) {
  Value v;
  v.kind_ = Kind::string;
  v.text_ = std::move(text);
  return v;
}

Value Value::array(std::vector<Value> items) {
  Value v;
  v.kind_ = Kind::array;
  v.items_ = std::move(items);
  return v;
}

Value Value::object(std::vector<Member> members) {
  // Members are large: their order is settled on indices, and each member
  // moves at most once, where the order or a repeated key asks for it.
  const size_t n = members.size();
  // The sort works on indices, not members: after sorting, `order[i]` is the position in `members`
  // of the i-th key in key order.
  std::vector<uint32_t> order(n);
  for (size_t i = 0; i < n; ++i) order[i] = static_cast<uint32_t>(i);
  // Keys are compared as std::string, so they order byte by byte; find's binary search relies on
  // this same order.
  const auto key_before = [&](uint32_t a, uint32_t b) { return members[a].key < members[b].key; };
  if (n <= 16) {
    // Stable, and without the buffer a merge sort takes.
    for (size_t i = 1; i < n; ++i) {
      for (size_t j = i; j > 0 && key_before(order[j], order[j - 1]); --j) std::swap(order[j], order[j - 1]);
    }
  } else if (!std::is_sorted(order.begin(), order.end(), key_before)) {
    std::stable_sort(order.begin(), order.end(), key_before);
  }
  // Of a run of equal keys, the stable sort leaves the last occurrence last.
  const auto repeated = [&](size_t i) { return i + 1 < n && members[order[i + 1]].key == members[order[i]].key; };
  bool in_place = true;
  // The vector can be taken over whole only when the sort moved nothing and no key repeats; the
  // loop stops at the first index that breaks this.
  for (size_t i = 0; i < n && in_place; ++i) in_place = order[i] == i && !repeated(i);
  Value v;
  v.kind_ = Kind::object;
  if (in_place) {
    v.members_ = std::move(members);
    return v;
  }
  v.members_.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    if (!repeated(i)) v.members_.push_back(std::move(members[order[i]]));
  }
  return v;
}

// Binary search over the key order that object builds; with keys unique, lower_bound lands on the
// only candidate, and null means the key is absent.
const Value* Value::find(std::string_view key) const {
  auto it = std::lower_bound(members_.begin(), members_.end(), key,
                             [](const Member& m, std::string_view k) { return std::string_view(m.key) < k; });
  if (it == members_.end() || it->key != key) return nullptr;
  return &it->value;
}

}  // namespace tessan::json
