// The JSON reader: a recursive-descent parser over bytes (RFC 8259).
//
// Positions: an error met while looking at the next byte without taking it
// is placed at that byte; an error met after taking a byte is placed at the
// byte taken. Both are 1-based byte columns on 1-based lines, so the empty
// text fails at line 1 column 0.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <optional>

#include "lib/json/float_range.h"
#include "lib/json/json.h"
#include "lib/text/utf8.h"

namespace tessan::json {
namespace {

constexpr int kEnd = -1;

bool is_digit(int c) { return c >= '0' && c <= '9'; }

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Whether `value * 10 + digit` would exceed `max`.
template <typename T>
bool overflows(T value, int digit, T max) {
  return value >= max / 10 && (value > max / 10 || static_cast<T>(digit) > max % 10);
}

class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  ParseResult run() {
    ParseResult result;
    if (parse_value(result.value) && skip_white_space() != kEnd) {
      fail_peek(ErrorCode::trailing_characters);
    }
    if (error_) {
      result.value = Value();
      result.error = error_;
    }
    return result;
  }

 private:
  int peek() const { return index_ < text_.size() ? static_cast<unsigned char>(text_[index_]) : kEnd; }

  int skip_white_space() {
    for (;;) {
      const int c = peek();
      if (c != ' ' && c != '\n' && c != '\t' && c != '\r') return c;
      ++index_;
    }
  }

  bool fail_at(ErrorCode code, size_t end) {
    ParseError error{code, 1, 0};
    for (size_t i = 0; i < end; ++i) {
      if (text_[i] == '\n') {
        ++error.line;
        error.column = 0;
      } else {
        ++error.column;
      }
    }
    error_ = error;
    return false;
  }
  // After taking a byte: the error sits on the byte taken.
  bool fail(ErrorCode code) { return fail_at(code, index_); }
  // While peeking: the error sits on the byte not yet taken.
  bool fail_peek(ErrorCode code) { return fail_at(code, std::min(index_ + 1, text_.size())); }

  bool parse_value(Value& out) {
    const int c = skip_white_space();
    switch (c) {
      case kEnd: return fail_peek(ErrorCode::eof_while_parsing_value);
      case 'n': ++index_; if (!parse_ident("ull")) return false; out = Value(); return true;
      case 't': ++index_; if (!parse_ident("rue")) return false; out = Value::boolean(true); return true;
      case 'f': ++index_; if (!parse_ident("alse")) return false; out = Value::boolean(false); return true;
      case '"': {
        ++index_;
        std::string s;
        if (!parse_string(s)) return false;
        out = Value::string(std::move(s));
        return true;
      }
      case '[': return nested([&] { return parse_array(out); });
      case '{': return nested([&] { return parse_object(out); });
      default:
        if (c == '-' || is_digit(c)) return parse_number(out);
        return fail_peek(ErrorCode::expected_value);
    }
  }

  template <typename Parse>
  bool nested(Parse parse) {
    if (--remaining_depth_ == 0) return fail_peek(ErrorCode::recursion_limit_exceeded);
    ++index_;
    const bool ok = parse();
    ++remaining_depth_;
    return ok;
  }

  bool parse_ident(std::string_view rest) {
    for (char expected : rest) {
      if (index_ == text_.size()) return fail(ErrorCode::eof_while_parsing_value);
      if (text_[index_++] != expected) return fail(ErrorCode::expected_ident);
    }
    return true;
  }

  // After `[`.
  bool parse_array(Value& out) {
    std::vector<Value> items;
    for (bool first = true;; first = false) {
      int c = skip_white_space();
      if (c == ']') break;
      if (c == ',' && !first) {
        ++index_;
        c = skip_white_space();
        if (c == ']') return fail_peek(ErrorCode::trailing_comma);
        if (c == kEnd) return fail_peek(ErrorCode::eof_while_parsing_value);
      } else if (c == kEnd) {
        return fail_peek(ErrorCode::eof_while_parsing_list);
      } else if (!first) {
        return fail_peek(ErrorCode::expected_list_comma_or_end);
      }
      items.emplace_back();
      if (!parse_value(items.back())) return false;
    }
    ++index_;
    out = Value::array(std::move(items));
    return true;
  }

  // After `{`. Members gather on a stack shared by every object of the
  // document and leave it into a vector of their exact number.
  bool parse_object(Value& out) {
    const size_t base = member_stack_.size();
    for (bool first = true;; first = false) {
      int c = skip_white_space();
      if (c == '}') break;
      if (c == ',' && !first) {
        ++index_;
        c = skip_white_space();
        if (c == '}') return fail_peek(ErrorCode::trailing_comma);
        if (c == kEnd) return fail_peek(ErrorCode::eof_while_parsing_value);
      } else if (c == kEnd) {
        return fail_peek(ErrorCode::eof_while_parsing_object);
      } else if (!first) {
        return fail_peek(ErrorCode::expected_object_comma_or_end);
      }
      if (c != '"') return fail_peek(ErrorCode::key_must_be_a_string);
      ++index_;
      // Parsed apart: the value's own members may grow the stack.
      Value::Member member;
      if (!parse_string(member.key)) return false;
      c = skip_white_space();
      if (c == kEnd) return fail_peek(ErrorCode::eof_while_parsing_object);
      if (c != ':') return fail_peek(ErrorCode::expected_colon);
      ++index_;
      if (!parse_value(member.value)) return false;
      member_stack_.push_back(std::move(member));
    }
    ++index_;
    out = Value::object(take_members(base));
    return true;
  }

  // The members from `base` to the top of the stack, popped, in the
  // order they were read.
  std::vector<Value::Member> take_members(size_t base) {
    std::vector<Value::Member> members(std::make_move_iterator(member_stack_.begin() + static_cast<ptrdiff_t>(base)),
                                       std::make_move_iterator(member_stack_.end()));
    member_stack_.resize(base);
    return members;
  }

  // After the opening quote; takes the closing one.
  bool parse_string(std::string& out) {
    size_t start = index_;
    for (;;) {
      index_ = plain_run_end(index_);
      while (index_ < text_.size()) {
        const unsigned char c = static_cast<unsigned char>(text_[index_]);
        if (c == '"' || c == '\\' || c < 0x20) break;
        ++index_;
      }
      if (index_ == text_.size()) return fail(ErrorCode::eof_while_parsing_string);
      const char c = text_[index_];
      out.append(text_.substr(start, index_ - start));
      ++index_;
      if (c == '"') break;
      if (c != '\\') return fail(ErrorCode::control_character_while_parsing_string);
      if (!parse_escape(out)) return false;
      start = index_;
    }
    // Escapes always produce well-formed UTF-8; the raw bytes may not be.
    if (!text::is_valid_utf8(out)) return fail(ErrorCode::invalid_unicode_code_point);
    return true;
  }

  // The end of the leading whole words of eight bytes from `at` that hold
  // no quote, backslash or control character; the byte-wise loop finds the
  // exact stop in the word after.
  size_t plain_run_end(size_t at) const {
    constexpr uint64_t kOnes = 0x0101010101010101ULL;
    constexpr uint64_t kHighs = 0x8080808080808080ULL;
    // Nonzero exactly when some byte of `w` is below `n` (n <= 0x80).
    const auto any_below = [](uint64_t w, uint64_t n) { return (w - kOnes * n) & ~w & kHighs; };
    while (text_.size() - at >= 8) {
      uint64_t w;
      std::memcpy(&w, text_.data() + at, sizeof w);
      if (any_below(w, 0x20) | any_below(w ^ (kOnes * '"'), 1) | any_below(w ^ (kOnes * '\\'), 1)) break;
      at += 8;
    }
    return at;
  }

  // After a backslash.
  bool parse_escape(std::string& out) {
    if (index_ == text_.size()) return fail(ErrorCode::eof_while_parsing_string);
    switch (text_[index_++]) {
      case '"': out += '"'; return true;
      case '\\': out += '\\'; return true;
      case '/': out += '/'; return true;
      case 'b': out += '\b'; return true;
      case 'f': out += '\f'; return true;
      case 'n': out += '\n'; return true;
      case 'r': out += '\r'; return true;
      case 't': out += '\t'; return true;
      case 'u': return parse_unicode_escape(out);
      default: return fail(ErrorCode::invalid_escape);
    }
  }

  // After `\u`. Characters beyond the Basic Multilingual Plane come as a
  // UTF-16 surrogate pair of two escapes (RFC 8259 section 7); a surrogate
  // that is not part of such a pair is an error.
  bool parse_unicode_escape(std::string& out) {
    const std::optional<uint16_t> first = hex_escape();
    if (!first) return false;
    if (*first >= 0xDC00 && *first <= 0xDFFF) return fail(ErrorCode::lone_leading_surrogate_in_hex_escape);
    if (*first < 0xD800 || *first > 0xDBFF) {
      text::append_utf8(out, *first);
      return true;
    }
    for (const char expected : {'\\', 'u'}) {
      if (index_ == text_.size()) return fail(ErrorCode::eof_while_parsing_string);
      if (text_[index_++] != expected) return fail(ErrorCode::unexpected_end_of_hex_escape);
    }
    const std::optional<uint16_t> second = hex_escape();
    if (!second) return false;
    if (*second < 0xDC00 || *second > 0xDFFF) return fail(ErrorCode::lone_leading_surrogate_in_hex_escape);
    text::append_utf8(out, 0x10000 + ((char32_t(*first) - 0xD800) << 10) + (char32_t(*second) - 0xDC00));
    return true;
  }

  std::optional<uint16_t> hex_escape() {
    if (text_.size() - index_ < 4) {
      index_ = text_.size();
      fail(ErrorCode::eof_while_parsing_string);
      return std::nullopt;
    }
    uint16_t n = 0;
    for (int i = 0; i < 4; ++i) {
      const int v = hex_value(text_[index_++]);
      if (v < 0) {
        fail(ErrorCode::invalid_escape);
        return std::nullopt;
      }
      n = static_cast<uint16_t>((n << 4) | v);
    }
    return n;
  }

  // A number: `-`? int frac? exp? (RFC 8259 section 6). Only its range is
  // computed: the significand is kept while it fits 64 bits and the further
  // digits move the decimal exponent.
  bool parse_number(Value& out) {
    const size_t start = index_;
    if (peek() == '-') ++index_;
    if (index_ == text_.size()) return fail(ErrorCode::eof_while_parsing_value);
    const int lead = static_cast<unsigned char>(text_[index_++]);
    uint64_t significand = 0;
    int32_t exponent = 0;
    bool integral = true;
    if (lead == '0') {
      if (is_digit(peek())) return fail_peek(ErrorCode::invalid_number);
    } else if (is_digit(lead)) {
      significand = static_cast<uint64_t>(lead - '0');
      while (is_digit(peek())) {
        const int digit = peek() - '0';
        if (overflows(significand, digit, std::numeric_limits<uint64_t>::max())) {
          integral = false;  // too long for 64 bits: read on as a float
          while (is_digit(peek())) {
            ++index_;
            ++exponent;
          }
          break;
        }
        ++index_;
        significand = significand * 10 + static_cast<uint64_t>(digit);
      }
    } else {
      return fail(ErrorCode::invalid_number);
    }
    if (peek() == '.') {
      integral = false;
      if (!parse_fraction(significand, exponent)) return false;
    }
    if (peek() == 'e' || peek() == 'E') {
      integral = false;
      bool zero = false;
      if (!parse_exponent(significand, exponent, zero)) return false;
      if (zero) significand = 0;
    }
    if (!integral && !fits_double(significand, exponent)) return fail(ErrorCode::number_out_of_range);
    out = Value::number(std::string(text_.substr(start, index_ - start)));
    return true;
  }

  // At `.`.
  bool parse_fraction(uint64_t& significand, int32_t& exponent) {
    ++index_;
    bool any_digit = false;
    while (is_digit(peek())) {
      const int digit = peek() - '0';
      any_digit = true;
      ++index_;
      if (overflows(significand, digit, std::numeric_limits<uint64_t>::max())) {
        // Digits beyond 64 bits of significand cannot change the range.
        while (is_digit(peek())) ++index_;
        break;
      }
      significand = significand * 10 + static_cast<uint64_t>(digit);
      --exponent;
    }
    if (!any_digit) {
      return fail_peek(peek() == kEnd ? ErrorCode::eof_while_parsing_value : ErrorCode::invalid_number);
    }
    return true;
  }

  // At `e` or `E`. An exponent too large for 32 bits makes the number zero
  // when it is negative or the significand is zero, else out of range.
  bool parse_exponent(uint64_t significand, int32_t& exponent, bool& zero) {
    ++index_;
    bool positive = true;
    if (peek() == '+' || peek() == '-') positive = text_[index_++] == '+';
    if (index_ == text_.size()) return fail(ErrorCode::eof_while_parsing_value);
    const int lead = static_cast<unsigned char>(text_[index_++]);
    if (!is_digit(lead)) return fail(ErrorCode::invalid_number);
    int32_t value = lead - '0';
    while (is_digit(peek())) {
      const int digit = peek() - '0';
      ++index_;
      if (overflows(value, digit, std::numeric_limits<int32_t>::max())) {
        if (significand != 0 && positive) return fail(ErrorCode::number_out_of_range);
        while (is_digit(peek())) ++index_;
        zero = true;
        return true;
      }
      value = value * 10 + digit;
    }
    const int64_t sum = static_cast<int64_t>(exponent) + (positive ? value : -static_cast<int64_t>(value));
    exponent = static_cast<int32_t>(std::clamp<int64_t>(sum, std::numeric_limits<int32_t>::min(),
                                                        std::numeric_limits<int32_t>::max()));
    return true;
  }

  std::string_view text_;
  std::vector<Value::Member> member_stack_;  ///< members of the objects being read
  size_t index_ = 0;
  size_t remaining_depth_ = kMaxDepth;
  std::optional<ParseError> error_;
};

}  // namespace

ParseResult parse(std::string_view text) { return Reader(text).run(); }

}  // namespace tessan::json
