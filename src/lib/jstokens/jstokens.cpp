/*
 * Turns JavaScript or TypeScript text into tokens in one left-to-right pass over a byte position.
 * Each round of run skips white space and comments, noting any line break, then next reads one
 * token chosen by its first byte and records its byte range. Two pieces of state carry from token
 * to token. The output so far is one: its last token decides whether `/` starts a regular
 * expression. The other is a stack of open braces that tells whether a `}` closes a block or a
 * template substitution.
 */
#include "lib/jstokens/jstokens.h"

#include <array>

namespace tessan::jstokens {

namespace {

bool is_ident_start(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$' || c >= 0x80;
}
bool is_ident_part(unsigned char c) { return is_ident_start(c) || (c >= '0' && c <= '9'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

/// Punctuators longest first, so that the first match is the longest.
constexpr std::array<std::string_view, 56> kPunctuators = {
    ">>>=", "...", "===", "!==", "**=", "<<=", ">>=", ">>>", "&&=", "||=", "?\?=", "=>", "==", "!=",
    "<=",   ">=",  "&&",  "||",  "??",  "?.",  "++",  "--",  "+=",  "-=",  "*=",  "/=", "%=", "&=",
    "|=",   "^=",  "**",  "<<",  ">>",  "{",   "}",   "(",   ")",   "[",   "]",   ";",  ",",  "<",
    ">",    "+",   "-",   "*",   "%",   "&",   "|",   "^",   "!",   "~",   "?",   "=",   ":",   "@",
};

/// Identifiers after which an expression, and so a regular expression, starts.
constexpr std::array<std::string_view, 17> kExpressionKeywords = {
    "return", "typeof", "instanceof", "in",   "of",    "new",  "delete", "void",  "throw",
    "case",   "do",     "else",       "yield", "await", "extends", "export", "default",
};

class Lexer {
 public:
  explicit Lexer(std::string_view text) : s_(text) {}

  std::vector<Token> run() {
    // The UTF-8 byte-order mark is stepped over first, so a `#!` line right after it is still
    // recognised.
    if (s_.starts_with("\xEF\xBB\xBF")) pos_ = 3;
    if (s_.substr(pos_).starts_with("#!")) skip_line();
    while (true) {
      skip_space_and_comments();
      if (pos_ >= s_.size()) break;
      const size_t begin = pos_;
      const Kind kind = next();
      out_.push_back(Token{kind, newline_, static_cast<uint32_t>(begin), static_cast<uint32_t>(pos_)});
      // Cleared after each token so the flag covers only the gap before the next one.
      newline_ = false;
    }
    return std::move(out_);
  }

 private:
  // Yields '\0' past the end, so lookahead can read one or two bytes ahead without bounds checks.
  char at(size_t p) const { return p < s_.size() ? s_[p] : '\0'; }

  // Stops before the line terminator, leaving it for skip_space_and_comments to take and set
  // newline_.
  void skip_line() {
    while (pos_ < s_.size() && s_[pos_] != '\n' && s_[pos_] != '\r') ++pos_;
  }

  void skip_space_and_comments() {
    while (pos_ < s_.size()) {
      const char c = s_[pos_];
      if (c == '\n' || c == '\r') {
        newline_ = true;
        ++pos_;
      } else if (c == ' ' || c == '\t' || c == '\v' || c == '\f') {
        ++pos_;
      } else if (c == '/' && at(pos_ + 1) == '/') {
        skip_line();
      } else if (c == '/' && at(pos_ + 1) == '*') {
        const size_t end = s_.find("*/", pos_ + 2);
        const size_t stop = end == std::string_view::npos ? s_.size() : end + 2;
        // A block comment that holds a line break counts as a line break between the tokens around
        // it.
        if (s_.substr(pos_, stop - pos_).find_first_of("\r\n") != std::string_view::npos) newline_ = true;
        pos_ = stop;
      } else if ((c == '\xC2' && s_.compare(pos_, 2, "\xC2\xA0") == 0) ||
                 (c == '\xEF' && s_.compare(pos_, 3, "\xEF\xBB\xBF") == 0)) {
        pos_ += s_[pos_] == '\xC2' ? 2 : 3;  // no-break space, stray byte-order mark
      } else {
        return;
      }
    }
  }

  /// Whether a `/` here starts a regular expression rather than a division.
  bool regexp_allowed() const {
    if (out_.empty()) return true;
    const Token& prev = out_.back();
    const std::string_view text = s_.substr(prev.begin, prev.end - prev.begin);
    switch (prev.kind) {
      case Kind::number:
      case Kind::string:
      case Kind::template_full:
      case Kind::template_tail:
      case Kind::regexp:
      case Kind::private_name:
        return false;
      case Kind::identifier:
        for (std::string_view k : kExpressionKeywords) {
          if (text == k) return true;
        }
        return false;
      case Kind::punctuator:
        // After `)`, `]`, `}`, `++` or `--` a value has just ended, so `a++ / 2` divides; after
        // `=` or `(` a regular expression starts.
        return text != ")" && text != "]" && text != "}" && text != "++" && text != "--";
      // Includes template heads and middles, which end in `${` where an expression begins.
      default:
        return true;
    }
  }

  Kind next() {
    const unsigned char c = static_cast<unsigned char>(s_[pos_]);
    // Bytes from 0x80 up count as identifier bytes, so a multi-byte UTF-8 character stays inside
    // one identifier.
    if (is_ident_start(c)) {
      while (pos_ < s_.size() && is_ident_part(static_cast<unsigned char>(s_[pos_]))) ++pos_;
      return Kind::identifier;
    }
    if (c == '#' && is_ident_start(static_cast<unsigned char>(at(pos_ + 1)))) {
      ++pos_;
      while (pos_ < s_.size() && is_ident_part(static_cast<unsigned char>(s_[pos_]))) ++pos_;
      return Kind::private_name;
    }
    if (is_digit(static_cast<char>(c)) || (c == '.' && is_digit(at(pos_ + 1)))) return number();
    if (c == '"' || c == '\'') return string(static_cast<char>(c));
    if (c == '`') {
      ++pos_;
      return template_part(true);
    }
    // A `}` with an empty stack falls through to the punctuator table and pops nothing. When the
    // top is a substitution, template_part starts at the `}` itself and takes it as an ordinary
    // template byte.
    if (c == '}' && !braces_.empty()) {
      const bool substitution = braces_.back();
      braces_.pop_back();
      if (substitution) return template_part(false);
      ++pos_;
      return Kind::punctuator;
    }
    if (c == '/') {
      if (regexp_allowed()) return regexp();
      pos_ += at(pos_ + 1) == '=' ? 2 : 1;
      return Kind::punctuator;
    }
    if (c == '.' ) {
      pos_ += s_.compare(pos_, 3, "...") == 0 ? 3 : 1;
      return Kind::punctuator;
    }
    for (std::string_view p : kPunctuators) {
      // Most candidates differ in the first byte: tested first, they cost
      // no call into the general comparison.
      if (p.front() != static_cast<char>(c) || s_.compare(pos_, p.size(), p) != 0) continue;
      // `a?.5:b` is a conditional, not optional chaining.
      if (p == "?." && is_digit(at(pos_ + 2))) continue;
      pos_ += p.size();
      // A plain brace pushes false, so its matching `}` is read as a punctuator.
      if (p == "{") braces_.push_back(false);
      return Kind::punctuator;
    }
    // Every branch moves pos_ forward by at least one byte, so run always ends.
    ++pos_;
    return Kind::error;
  }

  /// Digits, letters, `_` and `.` (decimal points, exponents, prefixes,
  /// separators, `n`), and a sign right after a decimal exponent marker.
  Kind number() {
    // In hex, `e` is a digit, so no sign may follow it: `0x1e+2` reads as the number `0x1e`, then
    // `+` and `2`, while `1e+2` stays one number.
    const bool hex = s_.compare(pos_, 2, "0x") == 0 || s_.compare(pos_, 2, "0X") == 0;
    ++pos_;  // a digit, or the `.` of `.5`
    while (pos_ < s_.size()) {
      const char c = s_[pos_];
      // Always in range: pos_ has already moved past the number's first byte.
      const char prev = s_[pos_ - 1];
      if (is_ident_part(static_cast<unsigned char>(c)) || c == '.' ||
          ((c == '+' || c == '-') && (prev == 'e' || prev == 'E') && !hex)) {
        ++pos_;
      } else {
        break;
      }
    }
    return Kind::number;
  }

  Kind string(char quote) {
    ++pos_;
    while (pos_ < s_.size()) {
      const char c = s_[pos_];
      if (c == quote) {
        ++pos_;
        return Kind::string;
      }
      // pos_ stays on the terminator, so the next skip sets newline_ for the following token.
      if (c == '\n' || c == '\r') return Kind::error;  // unterminated: the line ends it
      if (c == '\\') {
        pos_ += 2;  // an escaped line terminator continues the string
        // A backslash followed by CRLF skips all three bytes. A backslash as the last byte leaves
        // pos_ one past the end, which the loop condition and the reset to the text size below
        // absorb.
        if (pos_ <= s_.size() && s_[pos_ - 1] == '\r' && at(pos_) == '\n') ++pos_;
        continue;
      }
      ++pos_;
    }
    pos_ = s_.size();
    return Kind::error;
  }

  /// Template characters from `pos_` up to a closing backtick or a `${`.
  Kind template_part(bool head) {
    while (pos_ < s_.size()) {
      const char c = s_[pos_];
      if (c == '`') {
        ++pos_;
        return head ? Kind::template_full : Kind::template_tail;
      }
      if (c == '$' && at(pos_ + 1) == '{') {
        pos_ += 2;
        // Marks the brace, so the `}` that closes this substitution resumes the template.
        braces_.push_back(true);
        return head ? Kind::template_head : Kind::template_middle;
      }
      // An escaped backtick or `$` is skipped together with its backslash and ends nothing.
      pos_ += c == '\\' ? 2 : 1;
    }
    pos_ = s_.size();
    return Kind::error;
  }

  Kind regexp() {
    ++pos_;
    // A `/` inside a class, as in `/[/]/`, does not close the literal.
    bool in_class = false;
    while (pos_ < s_.size()) {
      const char c = s_[pos_];
      if (c == '\n' || c == '\r') return Kind::error;
      if (c == '\\') {
        pos_ += 2;
        continue;
      }
      ++pos_;
      if (c == '[') in_class = true;
      if (c == ']') in_class = false;
      if (c == '/' && !in_class) {
        while (pos_ < s_.size() && is_ident_part(static_cast<unsigned char>(s_[pos_]))) ++pos_;
        return Kind::regexp;
      }
    }
    pos_ = s_.size();
    return Kind::error;
  }

  std::string_view s_;
  size_t pos_ = 0;
  bool newline_ = false;
  /// One entry per open `{` (false) or template substitution `${` (true).
  std::vector<bool> braces_;
  std::vector<Token> out_;
};

}  // namespace

std::vector<Token> tokenize(std::string_view text) { return Lexer(text).run(); }

bool plain_string_value(std::string_view token, std::string_view& value) {
  // Too short to hold two quotes; `""` gives an empty value.
  if (token.size() < 2) return false;
  const char q = token.front();
  if ((q != '"' && q != '\'' && q != '`') || token.back() != q) return false;
  const std::string_view body = token.substr(1, token.size() - 2);
  // Any backslash rejects the token, since escapes would need decoding before the value could be
  // returned.
  if (body.find('\\') != std::string_view::npos) return false;
  if (q == '`' && body.find("${") != std::string_view::npos) return false;
  value = body;
  return true;
}

}  // namespace tessan::jstokens
