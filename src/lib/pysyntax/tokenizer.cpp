/*
 * Turns Python source text into the token vector the parser reads, reporting lexical errors but
 * still producing tokens around them. One Lexer walks the text once with a single cursor: run
 * alternates between literal f-string text and ordinary tokens, indentation is measured only at
 * the start of lines outside brackets, and finish closes whatever is still open. Three stacks
 * carry the state between calls: indentation levels, open brackets and f-string modes. Each mode
 * records the bracket depth at which it began, so recovery can cut both stacks back together. Each
 * reported error sets a pending flag, and the next emitted token carries it.
 */
#include "lib/pysyntax/tokenizer.h"

#include <cstdio>

#include "lib/pysyntax/keywords.h"
#include "lib/text/utf8.h"
#include "lib/unicode/properties.h"

namespace tessan::pysyntax {

namespace {

// indentation refuses a new level once the stack holds 101 entries (the base level plus 100), so
// the 101st nested indent is reported and yields no Indent token.
constexpr size_t kMaxIndentLevels = 100;   // as CPython's tokenizer
// At depth 200 open_bracket reports once but still pushes the bracket, so deeper nesting goes on
// tokenizing.
constexpr size_t kMaxBracketDepth = 200;   // as CPython's tokenizer
// A tab advances to the next multiple of this width: at column 3 a tab gives (3 / 8 + 1) * 8 = 8.
constexpr int kTabSize = 8;

bool is_ascii_ident_start(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
bool is_ascii_ident_continue(unsigned char c) {
  return is_ascii_ident_start(c) || (c >= '0' && c <= '9');
}
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_hex(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Uses at least four upper-case hex digits, e.g. 0x41 gives "U+0041" and 0x1F600 gives "U+1F600";
// 16 bytes hold any 32-bit value.
std::string code_point_text(char32_t cp) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(cp));
  return buf;
}

// Valid string prefixes, case-insensitively (Python language reference,
// "String and Bytes literals").
struct Prefix {
  bool valid = false, raw = false, bytes = false, fstring = false;
};
// Accepts at most two letters, with each of r, b and f at most once, u only on its own, and never
// b together with f: "Rb" and "fr" are valid, while "ur", "bf" and "rr" return an all-false
// Prefix.
Prefix classify_prefix(std::string_view p) {
  Prefix r;
  if (p.size() > 2) return r;
  int u = 0;
  for (char c : p) {
    switch (text::ascii_lower(c)) {
      case 'r': if (r.raw) return {}; r.raw = true; break;
      case 'b': if (r.bytes) return {}; r.bytes = true; break;
      case 'f': if (r.fstring) return {}; r.fstring = true; break;
      case 'u': ++u; break;
      default: return {};
    }
  }
  if (u && p.size() != 1) return {};
  if (r.bytes && r.fstring) return {};
  r.valid = true;
  return r;
}

// Holds all state for one pass over one text; run moves the output out, so tokenize builds a fresh
// Lexer for each call.
class Lexer {
 public:
  Lexer(std::string_view text, std::vector<SyntaxError>& errors) : s_(text), errors_(errors) {}

  std::vector<Token> run();

 private:
  // col measures with tab stops of kTabSize and alt counts each tab as one column. A line must
  // agree with a level under both measures, so one tab (col 8, alt 1) against eight spaces (col 8,
  // alt 8) is reported as inconsistent.
  struct Level { int col, alt; };
  struct Bracket { char c; uint32_t at; };
  // FString and Spec modes read literal text in fstring_text; Expr mode, inside a replacement
  // field, reads ordinary tokens.
  enum class ModeKind : uint8_t { FString, Expr, Spec };
  struct Mode {
    ModeKind kind;
    char quote = 0;
    uint8_t quote_len = 1;
    bool raw = false;
    size_t depth = 0;  // bracket-stack size when the mode began
    uint32_t start = 0;
  };

  // Reading past the end yields '\0', so lookahead needs no bounds check; code that must tell a
  // real NUL byte from the end compares against the size instead.
  char at(size_t p) const { return p < s_.size() ? s_[p] : '\0'; }
  bool at_end() const { return pos_ >= s_.size(); }

  // Hands the pending flag to this token and clears it. Setting line_has_tokens_ is what makes the
  // next line break emit a Newline.
  void emit(Tok kind, size_t begin, size_t end) {
    out_.push_back(Token{kind, flag_next_, static_cast<uint32_t>(begin), static_cast<uint32_t>(end)});
    flag_next_ = false;
    line_has_tokens_ = true;
  }
  void error(ErrorKind kind, size_t begin, size_t end, std::string_view detail = {}) {
    errors_.push_back(SyntaxError{describe(kind, detail),
                                  Range{static_cast<uint32_t>(begin), static_cast<uint32_t>(end)}});
    flag_next_ = true;
  }

  void indentation();
  void normal_token();
  void newline_or_skip(size_t len);
  void name_or_string();
  void number();
  void string(size_t begin, size_t quote_at, Prefix prefix);
  void escape(size_t& p, bool bytes);
  void fstring_text();
  void close_fstring_on_error(size_t fstring_index, size_t end);
  void open_bracket(char c, Tok kind, size_t len);
  void close_bracket(char c, Tok kind);
  void operator_token();
  void invalid_character();
  void finish();
  size_t innermost_fstring() const;

  std::string_view s_;
  std::vector<SyntaxError>& errors_;
  std::vector<Token> out_;
  size_t pos_ = 0;
  // The base level at column 0 is never popped, so back() always exists.
  std::vector<Level> indents_{{0, 0}};
  std::vector<Bracket> brackets_;
  std::vector<Mode> modes_;
  bool at_line_start_ = true;
  bool line_has_tokens_ = false;
  bool flag_next_ = false;
  bool reported_indent_limit_ = false;
  bool reported_bracket_limit_ = false;
  bool reported_null_ = false;
};

std::vector<Token> Lexer::run() {
  // A leading byte-order mark is skipped, but offsets still count it, so token ranges match the
  // text as given.
  if (s_.substr(0, 3) == "\xEF\xBB\xBF") pos_ = 3;
  // Strings and comments are not otherwise decoded: check the whole text once.
  if (!text::is_valid_utf8(s_)) {
    size_t p = 0;
    while (p < s_.size()) {
      const size_t before = p;
      const char32_t cp = text::decode_at(s_, p);
      // Only the first malformed byte is reported; invalid_character relies on this and only flags
      // tokens at later bad bytes. A real U+FFFD spans three bytes, so it fails the one-byte test.
      if (cp == 0xFFFD && p == before + 1 && static_cast<unsigned char>(s_[before]) >= 0x80) {
        errors_.push_back(SyntaxError{describe(ErrorKind::InvalidUtf8),
                                      Range{static_cast<uint32_t>(before), static_cast<uint32_t>(p)}});
        break;
      }
    }
  }
  out_.reserve(s_.size() / 4 + 16);
  while (true) {
    // While the innermost mode is literal text, control stays in fstring_text. It returns after
    // each piece, so a field it opens is tokenized by this loop.
    if (!modes_.empty() && modes_.back().kind != ModeKind::Expr) {
      fstring_text();
      continue;
    }
    if (at_line_start_ && brackets_.empty()) {
      indentation();
      at_line_start_ = false;
    }
    // Skip blanks.
    while (pos_ < s_.size()) {
      const char c = s_[pos_];
      if (c == ' ' || c == '\t' || c == '\f') {
        ++pos_;
      } else if (c == '\0') {
        // NUL is skipped like a blank and reported only the first time in the whole text.
        if (!reported_null_) error(ErrorKind::NullByte, pos_, pos_ + 1);
        reported_null_ = true;
        ++pos_;
      } else {
        break;
      }
    }
    if (at_end()) break;
    normal_token();
  }
  finish();
  return std::move(out_);
}

// Measures the leading blanks of a line and compares them with the top level. Equal keeps the
// level, deeper pushes a level and emits Indent, and shallower pops and emits one Dedent per level
// left. In every case pos_ ends after the blanks.
void Lexer::indentation() {
  int col = 0, alt = 0;
  size_t p = pos_;
  const size_t line_start = pos_;
  for (; p < s_.size(); ++p) {
    const char c = s_[p];
    if (c == ' ') {
      ++col, ++alt;
    } else if (c == '\t') {
      col = (col / kTabSize + 1) * kTabSize;
      ++alt;
    } else if (c == '\f') {
      col = alt = 0;
    } else {
      break;
    }
  }
  pos_ = p;
  const char c = at(p);
  // Blank and comment-only lines do not take part in indentation.
  if (p >= s_.size() || c == '#' || c == '\n' || c == '\r') return;
  // A line holding only a backslash continuation is treated like a blank line and leaves the
  // levels unchanged.
  if (c == '\\' && (at(p + 1) == '\n' || at(p + 1) == '\r')) return;
  const Level top = indents_.back();
  if (col == top.col) {
    if (alt != top.alt) error(ErrorKind::InconsistentTabs, line_start, p);
  } else if (col > top.col) {
    // The line is deeper by columns but not by tab count, e.g. a level of eight spaces (col 8, alt
    // 8) followed by a line of a tab and a space (col 9, alt 2).
    if (alt <= top.alt) {
      error(ErrorKind::InconsistentTabs, line_start, p);
    }
    if (indents_.size() > kMaxIndentLevels) {
      if (!reported_indent_limit_) error(ErrorKind::TooManyIndentLevels, line_start, p);
      reported_indent_limit_ = true;
      // After the single report, the first token of each too-deep line is still flagged, and no
      // level is pushed.
      flag_next_ = true;
      return;
    }
    indents_.push_back(Level{col, alt});
    // Indent must not consume the pending flag; it is restored so that the first real token of the
    // line carries it.
    const bool flagged = flag_next_;
    emit(Tok::Indent, line_start, p);
    flag_next_ = flagged;
  } else {
    // With levels at columns 0, 4 and 8, a line at column 4 pops one level and emits one Dedent. A
    // line at column 2 pops two levels and then fails to match column 0.
    while (indents_.size() > 1 && col < indents_.back().col) {
      indents_.pop_back();
      const bool flagged = flag_next_;
      emit(Tok::Dedent, p, p);
      flag_next_ = flagged;
    }
    if (col != indents_.back().col) {
      error(ErrorKind::UnindentMismatch, line_start, p);
    } else if (alt != indents_.back().alt) {
      error(ErrorKind::InconsistentTabs, line_start, p);
    }
  }
  // emit set line_has_tokens_ for Indent and Dedent; clearing it means only real tokens make the
  // line end with a Newline.
  line_has_tokens_ = false;
}

// Whether the line starting at `p` begins with a keyword that can only
// start a statement, and so never stands inside brackets.
bool starts_with_statement_keyword(std::string_view s, size_t p) {
  while (p < s.size() && (s[p] == ' ' || s[p] == '\t' || s[p] == '\f')) ++p;
  size_t q = p;
  while (q < s.size() && is_ascii_ident_continue(static_cast<unsigned char>(s[q]))) ++q;
  // A non-ASCII byte right after the ASCII letters makes a longer identifier, not a keyword.
  if (q < s.size() && static_cast<unsigned char>(s[q]) >= 0x80) return false;
  switch (keyword_of(s.substr(p, q - p))) {
    // Only keywords that cannot occur inside an expression are listed; if, else, for, in, not and
    // lambda can legitimately start a line within brackets.
    case Tok::Def: case Tok::Class: case Tok::Return: case Tok::Import: case Tok::With:
    case Tok::While: case Tok::Try: case Tok::Except: case Tok::Finally: case Tok::Raise:
    case Tok::Del: case Tok::Pass: case Tok::Break: case Tok::Continue: case Tok::Global:
    case Tok::Nonlocal: case Tok::Assert: case Tok::Elif:
      return true;
    default:
      return false;
  }
}

// len is 1, or 2 for a CRLF pair. Outside brackets a Newline spanning the break bytes is emitted
// only when the line had tokens, so blank and comment-only lines produce none.
void Lexer::newline_or_skip(size_t len) {
  const size_t begin = pos_;
  pos_ += len;
  if (!brackets_.empty()) {
    // Recovery: a statement keyword opening the next line shows that the
    // brackets were never closed; end the logical line here so that the
    // following statements are read as statements.
    if (!modes_.empty() || !starts_with_statement_keyword(s_, pos_)) return;
    const Bracket b = brackets_.front();
    // Only the outermost open bracket is reported, then the whole stack is dropped.
    error(ErrorKind::NeverClosed, b.at, b.at + 1, std::string_view(&b.c, 1));
    brackets_.clear();
    emit(Tok::Newline, begin, pos_);
    line_has_tokens_ = false;
    at_line_start_ = true;
    return;
  }
  if (line_has_tokens_) {
    emit(Tok::Newline, begin, pos_);
    line_has_tokens_ = false;
  }
  at_line_start_ = true;
}

void Lexer::normal_token() {
  const char c = s_[pos_];
  const auto uc = static_cast<unsigned char>(c);
  // The comment stops before the line break, so the next call handles the break as usual.
  if (c == '#') {
    while (pos_ < s_.size() && s_[pos_] != '\n' && s_[pos_] != '\r') ++pos_;
    return;
  }
  if (c == '\n') return newline_or_skip(1);
  if (c == '\r') return newline_or_skip(at(pos_ + 1) == '\n' ? 2 : 1);
  // A backslash before a line break joins lines. It skips 2 bytes, or 3 for CRLF, without setting
  // at_line_start_, so the next line gets no indentation processing.
  if (c == '\\') {
    const char n = at(pos_ + 1);
    if (n == '\n' || n == '\r') {
      pos_ += (n == '\r' && at(pos_ + 2) == '\n') ? 3 : 2;
      if (pos_ >= s_.size()) error(ErrorKind::EofAfterContinuation, pos_ - 1, pos_);
      return;
    }
    if (pos_ + 1 >= s_.size()) {
      error(ErrorKind::EofAfterContinuation, pos_, pos_ + 1);
    } else {
      error(ErrorKind::AfterContinuation, pos_, pos_ + 1);
    }
    emit(Tok::Error, pos_, pos_ + 1);
    ++pos_;
    return;
  }
  // Non-ASCII bytes go to name_or_string, which decides between an identifier and an invalid
  // character.
  if (is_ascii_ident_start(uc) || uc >= 0x80) return name_or_string();
  // A dot followed by a digit starts a number such as .5, not a Dot token.
  if (is_digit(c) || (c == '.' && is_digit(at(pos_ + 1)))) return number();
  if (c == '"' || c == '\'') {
    const size_t begin = pos_;
    return string(begin, begin, Prefix{true, false, false, false});
  }
  operator_token();
}

// Reads an identifier: ASCII bytes go through a fast path, and other bytes are decoded and checked
// as XID_Start (first) or XID_Continue (later). A valid string prefix followed by a quote becomes
// a string; otherwise keyword_of chooses a keyword kind or Name.
void Lexer::name_or_string() {
  const size_t begin = pos_;
  size_t p = pos_;
  while (p < s_.size()) {
    const auto uc = static_cast<unsigned char>(s_[p]);
    if (uc < 0x80) {
      if (!is_ascii_ident_continue(uc)) break;
      ++p;
      continue;
    }
    size_t q = p;
    const char32_t cp = text::decode_at(s_, q);
    const bool ok = p == begin ? unicode::is_xid_start(cp) : unicode::is_xid_continue(cp);
    if (!ok || (cp == 0xFFFD && q == p + 1)) break;
    p = q;
  }
  // Only a non-ASCII first byte that is not XID_Start can leave nothing read here.
  if (p == begin) return invalid_character();
  const char n = at(p);
  if (n == '"' || n == '\'') {
    const Prefix prefix = classify_prefix(s_.substr(begin, p - begin));
    // An invalid prefix such as "ur" falls through: the name is emitted and the quote then starts
    // a separate string.
    if (prefix.valid) return string(begin, p, prefix);
  }
  pos_ = p;
  emit(keyword_of(s_.substr(begin, p - begin)), begin, p);
}

// Emits one Error token over a single code point that is at least one byte long, so the cursor
// always advances.
void Lexer::invalid_character() {
  size_t q = pos_;
  const char32_t cp = text::decode_at(s_, q);
  if (q == pos_) q = pos_ + 1;
  if (!(cp == 0xFFFD && q == pos_ + 1 && static_cast<unsigned char>(s_[pos_]) >= 0x80)) {
    error(ErrorKind::InvalidCharacter, pos_, q, code_point_text(cp));
  } else {
    flag_next_ = true;  // malformed UTF-8, reported once up front
  }
  emit(Tok::Error, pos_, q);
  pos_ = q;
}

// Scans a numeric literal. On any malformation it extends over the identifier characters and dots
// that follow, so the whole bad literal becomes one Number token with one InvalidNumber error
// naming the kind.
void Lexer::number() {
  const size_t begin = pos_;
  size_t p = pos_;
  bool bad = false;
  std::string_view kind = "decimal";
  // digit ('_'? digit)*, with `ok` telling which characters are digits.
  auto digits = [&](auto ok) {
    bool any = false;
    while (true) {
      if (p < s_.size() && ok(s_[p])) {
        ++p;
        any = true;
      } else if (at(p) == '_' && any && ok(at(p + 1))) {
        p += 2;
      } else {
        break;
      }
    }
    // A leftover underscore is a trailing or doubled one: for "1__000" the loop stops at the first
    // '_' and marks the literal bad.
    if (at(p) == '_') bad = true;
    return any;
  };
  const char c1 = text::ascii_lower(at(p + 1));
  if (s_[p] == '0' && (c1 == 'x' || c1 == 'o' || c1 == 'b')) {
    p += 2;
    // One underscore is allowed right after the prefix, as in 0x_ff.
    if (at(p) == '_') ++p;
    if (c1 == 'x') {
      kind = "hexadecimal";
      if (!digits(is_hex)) bad = true;
    } else if (c1 == 'o') {
      kind = "octal";
      if (!digits([](char c) { return c >= '0' && c <= '7'; })) bad = true;
      // A decimal digit after the octal or binary digits, as in 0o78 or 0b12, makes the literal
      // bad.
      if (is_digit(at(p))) bad = true;
    } else {
      kind = "binary";
      if (!digits([](char c) { return c == '0' || c == '1'; })) bad = true;
      if (is_digit(at(p))) bad = true;
    }
  } else {
    bool integer_with_zeros = false;
    if (s_[p] != '.') {
      const bool leading_zero = s_[p] == '0';
      digits(is_digit);
      // A literal starting with 0 may contain only zeros and underscores unless it turns out to be
      // a float: 007 is reported, but 000, 007.5 and 007j are not.
      if (leading_zero) {
        for (size_t i = begin; i < p; ++i) {
          if (s_[i] != '0' && s_[i] != '_') integer_with_zeros = true;
        }
      }
    }
    bool is_float = false;
    if (at(p) == '.' && !bad) {
      ++p;
      is_float = true;
      if (is_digit(at(p))) digits(is_digit);
    }
    // An exponent needs a digit after an optional sign; "1e+" leaves the cursor after the sign and
    // marks the literal bad.
    if (!bad && (at(p) == 'e' || at(p) == 'E')) {
      size_t q = p + 1;
      if (at(q) == '+' || at(q) == '-') ++q;
      if (is_digit(at(q))) {
        p = q;
        digits(is_digit);
        is_float = true;
      } else {
        p = q;
        bad = true;
      }
    }
    if (!bad && (at(p) == 'j' || at(p) == 'J')) {
      ++p;
      is_float = true;
    }
    // Leading zeros are reported, but the token is emitted at once, skipping the check for a name
    // that follows.
    if (integer_with_zeros && !is_float && !bad) {
      error(ErrorKind::LeadingZeros, begin, p);
      pos_ = p;
      emit(Tok::Number, begin, p);
      return;
    }
  }
  // A number may not run into a name, except into a few keywords
  // (`1if x else y` is valid).
  if (!bad && p < s_.size()) {
    const auto uc = static_cast<unsigned char>(s_[p]);
    if (is_ascii_ident_continue(uc) || uc >= 0x80) {
      // Only a prefix is compared, so in "1if" the number 1 is allowed to run into if.
      static constexpr std::string_view kAllowed[] = {"and", "else", "for", "if", "in", "is", "not", "or"};
      bool allowed = false;
      for (auto kw : kAllowed) allowed = allowed || s_.substr(p, kw.size()) == kw;
      if (!allowed) bad = true;
    }
  }
  if (bad) {
    while (p < s_.size() && (is_ascii_ident_continue(static_cast<unsigned char>(s_[p])) || s_[p] == '.')) ++p;
    error(ErrorKind::InvalidNumber, begin, p, kind);
  }
  pos_ = p;
  emit(Tok::Number, begin, p);
}

// Advances p past one escape sequence and reports malformed ones with a range starting at the
// backslash. When an escape is cut short, p is left on the offending character so the caller's
// loop reads it again, and a quote there still ends the literal.
void Lexer::escape(size_t& p, bool bytes) {
  // `p` is at the backslash of an escape in a non-raw literal.
  const size_t begin = p;
  ++p;
  const char c = at(p);
  auto hex_run = [&](size_t n) {
    for (size_t i = 1; i <= n; ++i) {
      if (!is_hex(at(p + i))) {
        error(ErrorKind::InvalidEscape, begin, p + i);
        p += i;
        return false;
      }
    }
    p += n + 1;
    return true;
  };
  switch (c) {
    // Backslash-CR, with an optional LF, continues the literal on the next line; a backslash
    // before a lone LF is handled by the default case.
    case '\r':
      p += at(p + 1) == '\n' ? 2 : 1;
      return;
    case 'x':
      hex_run(2);
      return;
    case 'u':
      if (!bytes) hex_run(4); else ++p;
      return;
    case 'U':
      if (!bytes) {
        const size_t digits_at = p + 1;
        if (hex_run(8)) {
          unsigned long v = std::strtoul(std::string(s_.substr(digits_at, 8)).c_str(), nullptr, 16);
          // Eight hex digits can exceed the Unicode range, e.g. \U00110000.
          if (v > 0x10FFFF) error(ErrorKind::InvalidEscape, begin, p);
        }
      } else {
        ++p;
      }
      return;
    case 'N':
      if (bytes) { ++p; return; }
      // \N needs a non-empty name in braces, ended before any line break or quote; the name itself
      // is not checked.
      if (at(p + 1) != '{') {
        error(ErrorKind::InvalidEscape, begin, p + 1);
        ++p;
        return;
      }
      {
        size_t q = p + 2;
        while (q < s_.size() && s_[q] != '}' && s_[q] != '\n' && s_[q] != '\r' && s_[q] != '"' && s_[q] != '\'') ++q;
        if (at(q) != '}' || q == p + 2) {
          error(ErrorKind::InvalidEscape, begin, q);
          p = q;
          return;
        }
        p = q + 1;
      }
      return;
    // Because '\0' also stands for the end of text, p stays put there and the caller reports the
    // literal as unterminated.
    default:
      // Any other character (or a non-ASCII one, left for the caller to
      // check) is kept; unknown escapes are only a warning in Python.
      if (c != '\0' && static_cast<unsigned char>(c) < 0x80) ++p;
      return;
  }
}

// begin is where the prefix starts and quote_at is where the quote is. A plain literal is scanned
// here up to its closing quote. An f-string only gets its FStringStart token and an FString mode,
// and fstring_text reads its text later.
void Lexer::string(size_t begin, size_t quote_at, Prefix prefix) {
  const char q = s_[quote_at];
  // Two quotes followed by anything else form an empty single-quoted literal, not the start of a
  // triple-quoted one.
  const bool triple = at(quote_at + 1) == q && at(quote_at + 2) == q;
  const size_t qlen = triple ? 3 : 1;
  size_t p = quote_at + qlen;
  if (prefix.fstring) {
    pos_ = p;
    emit(Tok::FStringStart, begin, p);
    // The mode records the current bracket depth so that recovery can drop every bracket opened
    // inside the f-string.
    modes_.push_back(Mode{ModeKind::FString, q, static_cast<uint8_t>(qlen), prefix.raw, brackets_.size(),
                          static_cast<uint32_t>(begin)});
    return;
  }
  bool reported_non_ascii = false;
  while (true) {
    if (p >= s_.size()) {
      error(triple ? ErrorKind::UnterminatedTripleString : ErrorKind::UnterminatedString, begin, p);
      break;
    }
    const char c = s_[p];
    if (c == '\\') {
      if (prefix.raw) {
        ++p;
        // In a raw literal a backslash stops the next ASCII character from ending the literal, so
        // r"\"" stays one string; a CRLF after the backslash is skipped as a pair.
        if (at(p) == '\r' && at(p + 1) == '\n') ++p;
        if (p < s_.size() && static_cast<unsigned char>(s_[p]) < 0x80) ++p;
      } else {
        escape(p, prefix.bytes);
      }
      continue;
    }
    if (c == '\n' || c == '\r') {
      if (!triple) {
        error(ErrorKind::UnterminatedString, begin, p);
        // The break is not consumed, so it still ends the logical line.
        break;
      }
      ++p;
      continue;
    }
    if (c == q) {
      if (!triple) {
        ++p;
        break;
      }
      if (at(p + 1) == q && at(p + 2) == q) {
        p += 3;
        break;
      }
      ++p;
      continue;
    }
    if (c == '\0' && !reported_null_) {
      reported_null_ = true;
      error(ErrorKind::NullByte, p, p + 1);
    }
    if (prefix.bytes && static_cast<unsigned char>(c) >= 0x80 && !reported_non_ascii) {
      reported_non_ascii = true;
      error(ErrorKind::BytesNonAscii, p, p + 1);
    }
    ++p;
  }
  pos_ = p;
  // An unterminated literal is still emitted, covering everything that was read.
  emit(Tok::String, begin, p);
}

// Returns the index of the nearest FString mode. Expr and Spec modes are pushed only while an
// f-string is open, so modes_[0] is always an FString mode and the fallback 0 also names one.
size_t Lexer::innermost_fstring() const {
  for (size_t i = modes_.size(); i-- > 0;) {
    if (modes_[i].kind == ModeKind::FString) return i;
  }
  return 0;
}

// Drops the brackets opened inside the f-string and every mode from it upward, then emits an
// empty, flagged FStringEnd so the parser still sees a closed f-string. The depth is read before
// modes_ shrinks.
void Lexer::close_fstring_on_error(size_t fstring_index, size_t end) {
  brackets_.resize(modes_[fstring_index].depth);
  modes_.resize(fstring_index);
  flag_next_ = true;
  emit(Tok::FStringEnd, end, end);
}

// The literal text of an f-string, or of a format specification inside one.
void Lexer::fstring_text() {
  // Reads literal text until a field opens, a spec's field closes, the f-string ends or an error
  // cuts it off, and emits what was read as one FStringMiddle. The mode is copied because modes_
  // is resized below.
  const bool in_spec = modes_.back().kind == ModeKind::Spec;
  const size_t fi = innermost_fstring();
  const Mode m = modes_[fi];
  const size_t start = pos_;
  auto flush = [&] {
    if (pos_ > start) emit(Tok::FStringMiddle, start, pos_);
  };
  while (true) {
    if (pos_ >= s_.size()) {
      flush();
      error(m.quote_len == 3 ? ErrorKind::UnterminatedTripleString : ErrorKind::UnterminatedFString, m.start, pos_);
      close_fstring_on_error(fi, pos_);
      return;
    }
    const char c = s_[pos_];
    if (c == m.quote && (m.quote_len == 1 || (at(pos_ + 1) == c && at(pos_ + 2) == c))) {
      flush();
      // A quote reached inside a format spec means the field was never closed, so the modes above
      // the f-string are dropped and the pop below removes the f-string itself.
      if (in_spec) {
        error(ErrorKind::Expected, pos_, pos_ + m.quote_len, "'}'");
        brackets_.resize(m.depth);
        modes_.resize(fi + 1);
      }
      emit(Tok::FStringEnd, pos_, pos_ + m.quote_len);
      pos_ += m.quote_len;
      modes_.pop_back();
      return;
    }
    if (c == '\n' || c == '\r') {
      if (m.quote_len == 1) {
        flush();
        error(ErrorKind::UnterminatedFString, m.start, pos_);
        close_fstring_on_error(fi, pos_);
        return;
      }
      ++pos_;
      continue;
    }
    if (c == '{') {
      // Outside a spec "{{" is literal text and stays inside the FStringMiddle range.
      if (!in_spec && at(pos_ + 1) == '{') {
        pos_ += 2;
        continue;
      }
      flush();
      open_bracket('{', Tok::LBrace, 1);
      // The Expr mode's depth includes the '{' just pushed, so close_bracket and operator_token
      // recognise the field's own level by brackets_.size() == depth; start is the brace's offset.
      modes_.push_back(Mode{ModeKind::Expr, 0, 1, false, brackets_.size(), static_cast<uint32_t>(pos_ - 1)});
      return;
    }
    if (c == '}') {
      if (!in_spec && at(pos_ + 1) == '}') {
        pos_ += 2;
        continue;
      }
      if (in_spec) {
        flush();
        emit(Tok::RBrace, pos_, pos_ + 1);
        ++pos_;
        brackets_.pop_back();
        modes_.pop_back();  // the format specification
        modes_.pop_back();  // the replacement field
        return;
      }
      // A lone '}' in the text is reported and kept as text.
      error(ErrorKind::FStringSingleBrace, pos_, pos_ + 1);
      ++pos_;
      continue;
    }
    if (c == '\\') {
      const char n = at(pos_ + 1);
      if (m.raw) {
        pos_ += (n == m.quote || n == '\\') ? 2 : 1;
      } else if (n == 'N' && at(pos_ + 2) == '{') {
        size_t p = pos_;
        escape(p, false);
        pos_ = p;
      } else if (n == '{' || n == '}') {
        pos_ += 1;
      } else if (n == '\r' && at(pos_ + 2) == '\n') {
        pos_ += 3;
      } else {
        size_t p = pos_;
        escape(p, false);
        pos_ = p;
      }
      continue;
    }
    if (c == '\0' && !reported_null_) {
      reported_null_ = true;
      error(ErrorKind::NullByte, pos_, pos_ + 1);
    }
    ++pos_;
  }
}

void Lexer::open_bracket(char c, Tok kind, size_t len) {
  if (brackets_.size() >= kMaxBracketDepth && !reported_bracket_limit_) {
    reported_bracket_limit_ = true;
    error(ErrorKind::TooManyNestedBrackets, pos_, pos_ + len);
  }
  brackets_.push_back(Bracket{c, static_cast<uint32_t>(pos_)});
  emit(kind, pos_, pos_ + len);
  pos_ += len;
}

// Always emits the closing token. An unmatched closer is reported. At a field's own level only '}'
// closes the field and leaves Expr mode. Elsewhere a mismatched closer is reported but still pops,
// so "(]" closes the '('.
void Lexer::close_bracket(char c, Tok kind) {
  const char open = c == ')' ? '(' : c == ']' ? '[' : '{';
  if (brackets_.empty()) {
    error(ErrorKind::Unmatched, pos_, pos_ + 1, std::string_view(&c, 1));
  } else if (!modes_.empty() && modes_.back().kind == ModeKind::Expr && brackets_.size() == modes_.back().depth) {
    // The replacement field's own brace: only `}` closes it.
    if (c == '}') {
      brackets_.pop_back();
      modes_.pop_back();
    } else {
      error(ErrorKind::MismatchedBracket, pos_, pos_ + 1, std::string_view(&c, 1));
    }
  } else {
    if (brackets_.back().c != open) error(ErrorKind::MismatchedBracket, pos_, pos_ + 1, std::string_view(&c, 1));
    brackets_.pop_back();
  }
  emit(kind, pos_, pos_ + 1);
  ++pos_;
}

void Lexer::operator_token() {
  const char c = s_[pos_];
  const char n = at(pos_ + 1);
  const char n2 = at(pos_ + 2);
  auto op = [&](Tok kind, size_t len) {
    emit(kind, pos_, pos_ + len);
    pos_ += len;
  };
  const bool field_level = !modes_.empty() && modes_.back().kind == ModeKind::Expr &&
                           brackets_.size() == modes_.back().depth;
  switch (c) {
    case '(': return open_bracket('(', Tok::LPar, 1);
    case '[': return open_bracket('[', Tok::LSqb, 1);
    case '{': return open_bracket('{', Tok::LBrace, 1);
    case ')': return close_bracket(')', Tok::RPar);
    case ']': return close_bracket(']', Tok::RSqb);
    case '}': return close_bracket('}', Tok::RBrace);
    case ':':
      // At field level ':' always starts a format spec, so ":=" there is read as ':' followed by
      // spec text.
      if (field_level) {
        // A format specification follows.
        op(Tok::Colon, 1);
        modes_.push_back(Mode{ModeKind::Spec, 0, 1, false, brackets_.size(), static_cast<uint32_t>(pos_)});
        return;
      }
      return n == '=' ? op(Tok::ColonEqual, 2) : op(Tok::Colon, 1);
    case ',': return op(Tok::Comma, 1);
    case ';': return op(Tok::Semi, 1);
    // Two dots make two Dot tokens; only three make an Ellipsis.
    case '.': return n == '.' && n2 == '.' ? op(Tok::Ellipsis, 3) : op(Tok::Dot, 1);
    case '+': return n == '=' ? op(Tok::PlusEqual, 2) : op(Tok::Plus, 1);
    case '-':
      if (n == '>') return op(Tok::RArrow, 2);
      return n == '=' ? op(Tok::MinusEqual, 2) : op(Tok::Minus, 1);
    case '*':
      if (n == '*') return n2 == '=' ? op(Tok::DoubleStarEqual, 3) : op(Tok::DoubleStar, 2);
      return n == '=' ? op(Tok::StarEqual, 2) : op(Tok::Star, 1);
    case '/':
      if (n == '/') return n2 == '=' ? op(Tok::DoubleSlashEqual, 3) : op(Tok::DoubleSlash, 2);
      return n == '=' ? op(Tok::SlashEqual, 2) : op(Tok::Slash, 1);
    case '|': return n == '=' ? op(Tok::VBarEqual, 2) : op(Tok::VBar, 1);
    case '&': return n == '=' ? op(Tok::AmperEqual, 2) : op(Tok::Amper, 1);
    case '^': return n == '=' ? op(Tok::CircumflexEqual, 2) : op(Tok::Circumflex, 1);
    case '%': return n == '=' ? op(Tok::PercentEqual, 2) : op(Tok::Percent, 1);
    case '@': return n == '=' ? op(Tok::AtEqual, 2) : op(Tok::At, 1);
    case '~': return op(Tok::Tilde, 1);
    case '=': return n == '=' ? op(Tok::EqEqual, 2) : op(Tok::Equal, 1);
    // A lone '!' is its own token, as in the conversion of an f-string field.
    case '!': return n == '=' ? op(Tok::NotEqual, 2) : op(Tok::Exclamation, 1);
    case '<':
      if (n == '<') return n2 == '=' ? op(Tok::LeftShiftEqual, 3) : op(Tok::LeftShift, 2);
      return n == '=' ? op(Tok::LessEqual, 2) : op(Tok::Less, 1);
    case '>':
      if (n == '>') return n2 == '=' ? op(Tok::RightShiftEqual, 3) : op(Tok::RightShift, 2);
      return n == '=' ? op(Tok::GreaterEqual, 2) : op(Tok::Greater, 1);
    default:
      return invalid_character();
  }
}

// Closes, in order, what the text left open: every open f-string (innermost first, each one
// reported), the outermost open bracket, a final Newline if the last line had tokens, one Dedent
// per open level, and then EndMarker. Each of these tokens has an empty range at the end of the
// text.
void Lexer::finish() {
  const size_t end = s_.size();
  while (!modes_.empty()) {
    const size_t fi = innermost_fstring();
    const Mode& m = modes_[fi];
    error(m.quote_len == 3 ? ErrorKind::UnterminatedTripleString : ErrorKind::UnterminatedFString, m.start, end);
    close_fstring_on_error(fi, end);
  }
  if (!brackets_.empty()) {
    const Bracket b = brackets_.front();
    error(ErrorKind::NeverClosed, b.at, b.at + 1, std::string_view(&b.c, 1));
    brackets_.clear();
  }
  if (line_has_tokens_) emit(Tok::Newline, end, end);
  while (indents_.size() > 1) {
    indents_.pop_back();
    emit(Tok::Dedent, end, end);
  }
  emit(Tok::EndMarker, end, end);
}

}  // namespace

std::vector<Token> tokenize(std::string_view text, std::vector<SyntaxError>& errors) {
  return Lexer(text, errors).run();
}

}  // namespace tessan::pysyntax
