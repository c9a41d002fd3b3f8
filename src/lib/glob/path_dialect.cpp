// The path dialect, as common path-glob libraries read it: `**` is recursive
// when it fills a whole component (`**/x`, `x/**`, `x/**/y`) and acts as `*`
// elsewhere; a class opened with `!` or `^` is negated, a `]` right after the
// opening (or the negation) is a member, and `-` is literal at either end;
// `{a,b}` gives alternatives; `\` makes the next character literal.
#include <optional>

#include "lib/glob/dialects.h"
#include "lib/text/utf8.h"

namespace tessan::glob {

namespace {

// Error texts returned verbatim by `run`; parsing stops at the first error met.
constexpr std::string_view kUnclosedClass = "unclosed character class; missing ']'";
constexpr std::string_view kUnopenedAlternates = "unopened alternate group; missing '{' (maybe escape '}' with '[}]'?)";
constexpr std::string_view kUnclosedAlternates = "unclosed alternate group; missing '}' (maybe escape '{' with '[{]'?)";
constexpr std::string_view kNestedAlternates = "nested alternate groups are not allowed";
constexpr std::string_view kDanglingEscape = "dangling '\\'";

// For a range whose end sorts first: `[z-a]` gives "invalid range; 'z' > 'a'".
std::string invalid_range(char32_t lo, char32_t hi) {
  std::string s = "invalid range; '";
  text::append_utf8(s, lo);
  s += "' > '";
  text::append_utf8(s, hi);
  s += "'";
  return s;
}

bool is_separator(std::optional<char32_t> c) { return c && *c == '/'; }

struct Failure {
  std::string message;
};

// `stack_[0]` collects top-level tokens. While a `{` group is open, each further entry holds one
// alternative, and new tokens go to the last entry.
class PathParser {
 public:
  explicit PathParser(std::string_view pattern) {
    size_t pos = 0;
    while (pos < pattern.size()) chars_.push_back(text::decode_at(pattern, pos));
    stack_.emplace_back();
  }

  std::variant<Parsed, std::string> run() {
    if (auto failure = parse()) return std::move(failure->message);
    if (stack_.size() > 1) return std::string(kUnclosedAlternates);
    Parsed parsed;
    parsed.tokens = std::move(stack_.front());
    parsed.classes = std::move(classes_);
    return parsed;
  }

 private:
  using Tokens = std::vector<Token>;

  std::optional<Failure> parse() {
    while (auto c = bump()) {
      std::optional<Failure> f;
      switch (*c) {
        case '?': push_simple(TokenKind::any_char); break;
        case '*': f = parse_star(); break;
        case '[': f = parse_class(); break;
        case '{':
          // One group level only: an open group already occupies the entries above the first.
          if (stack_.size() > 1) return Failure{std::string(kNestedAlternates)};
          stack_.emplace_back();
          break;
        case '}': f = close_alternatives(); break;
        case ',':
          // Inside a group a comma starts the next alternative; outside it is an ordinary
          // character.
          if (stack_.size() > 1) stack_.emplace_back();
          else push_literal(',');
          break;
        case '\\': {
          const auto escaped = bump();
          if (!escaped) return Failure{std::string(kDanglingEscape)};
          push_literal(*escaped);
          break;
        }
        default: push_literal(*c); break;
      }
      if (f) return f;
    }
    return std::nullopt;
  }

  // A `}` with no open group is refused rather than dropped, so that
  // "a}" never matches "a".
  std::optional<Failure> close_alternatives() {
    if (stack_.size() < 2) return Failure{std::string(kUnopenedAlternates)};
    Token t;
    t.kind = TokenKind::alternatives;
    // Entries above the top level are the alternatives in source order; `{a,,b}` gives three, the
    // middle one empty.
    for (size_t i = 1; i < stack_.size(); ++i) t.alternatives.push_back(std::move(stack_[i]));
    stack_.resize(1);
    stack_.back().push_back(std::move(t));
    return std::nullopt;
  }

  std::optional<Failure> parse_star() {
    // Read before any further `bump`, so it is the character before the first `*`, or none at the
    // pattern's start.
    const std::optional<char32_t> prev = prev_;
    if (peek() != std::optional<char32_t>('*')) {
      push_simple(TokenKind::any_run);
      return std::nullopt;
    }
    bump();
    // At the start of the pattern or of an alternative, `**` before `/` or the end becomes a
    // prefix and consumes the `/`; `**a` is two `*` runs.
    if (stack_.back().empty()) {
      if (peek() && !is_separator(peek())) {
        push_simple(TokenKind::any_run);
        push_simple(TokenKind::any_run);
      } else {
        push_simple(TokenKind::recursive_prefix);
        bump();
      }
      return std::nullopt;
    }
    // Outside a group, `**` after a character other than `/`, as in `a**`, is two `*` runs.
    if (!is_separator(prev)) {
      if (stack_.size() <= 1 || (prev != std::optional<char32_t>(',') && prev != std::optional<char32_t>('{'))) {
        push_simple(TokenKind::any_run);
        push_simple(TokenKind::any_run);
        return std::nullopt;
      }
    }
    bool is_suffix;
    const auto next = peek();
    if (!next) {
      bump();
      is_suffix = true;
    } else if ((*next == ',' || *next == '}') && stack_.size() >= 2) {
      is_suffix = true;
    } else if (is_separator(next)) {
      bump();
      is_suffix = false;
    } else {
      push_simple(TokenKind::any_run);
      push_simple(TokenKind::any_run);
      return std::nullopt;
    }
    // The `/` before the `**` becomes part of the recursive token.
    const TokenKind before = stack_.back().back().kind;
    // The popped token stands for the preceding `/`: a literal `/`, or a recursive token that
    // already holds it.
    stack_.back().pop_back();
    if (before == TokenKind::recursive_prefix || before == TokenKind::recursive_suffix) {
      push_simple(before);
    } else {
      push_simple(is_suffix ? TokenKind::recursive_suffix : TokenKind::recursive_middle);
    }
    return std::nullopt;
  }

  std::optional<Failure> parse_class() {
    CharClass cls;
    // Path classes match ASCII letters in either case: `[a-c]` accepts "B".
    cls.fold = ClassFold::either_case;
    // The negation is consumed before `first` applies, so `[!]]` lists `]`.
    if (peek() == std::optional<char32_t>('!') || peek() == std::optional<char32_t>('^')) {
      bump();
      cls.negated = true;
    }
    bool first = true;
    // Set by a `-` after a member; the next character becomes that range's high end, so `[+--]` is
    // the range `+` to `-`.
    bool in_range = false;
    for (;;) {
      const auto c = bump();
      if (!c) return Failure{std::string(kUnclosedClass)};
      if (*c == ']') {
        // `]` ends the class except as its first member: `[]a]` holds `]` and `a`.
        if (!first) break;
        cls.ranges.push_back({']', ']'});
      } else if (*c == '-') {
        if (first) {
          cls.ranges.push_back({'-', '-'});
        } else if (in_range) {
          if (auto f = extend_range(cls.ranges.back(), '-')) return f;
          in_range = false;
        } else {
          in_range = true;
        }
      } else {
        if (in_range) {
          if (auto f = extend_range(cls.ranges.back(), *c)) return f;
        } else {
          cls.ranges.push_back({*c, *c});
        }
        in_range = false;
      }
      first = false;
    }
    // A `-` just before `]`, as in `[a-]`, is a literal member.
    if (in_range) cls.ranges.push_back({'-', '-'});
    Token t;
    t.kind = TokenKind::char_class;
    // The token names its class by index; the emitter stores that index in the instruction's `x`.
    t.class_index = static_cast<uint32_t>(classes_.size());
    classes_.push_back(std::move(cls));
    stack_.back().push_back(std::move(t));
    return std::nullopt;
  }

  static std::optional<Failure> extend_range(CharClass::Range& r, char32_t hi) {
    r.hi = hi;
    if (r.hi < r.lo) return Failure{invalid_range(r.lo, r.hi)};
    return std::nullopt;
  }

  void push_simple(TokenKind kind) {
    Token t;
    t.kind = kind;
    stack_.back().push_back(std::move(t));
  }
  void push_literal(char32_t c) {
    Token t;
    t.kind = TokenKind::literal;
    t.ch = c;
    stack_.back().push_back(std::move(t));
  }

  // Past the end it returns none but still shifts `prev_`, which thus trails `cur_` by one step.
  std::optional<char32_t> bump() {
    prev_ = cur_;
    cur_ = next_ < chars_.size() ? std::optional<char32_t>(chars_[next_++]) : std::nullopt;
    return cur_;
  }
  std::optional<char32_t> peek() const {
    return next_ < chars_.size() ? std::optional<char32_t>(chars_[next_]) : std::nullopt;
  }

  std::u32string chars_;
  size_t next_ = 0;
  std::optional<char32_t> prev_, cur_;
  std::vector<Tokens> stack_;
  std::vector<CharClass> classes_;
};

}  // namespace

std::variant<Parsed, std::string> parse_path_glob(std::string_view pattern) { return PathParser(pattern).run(); }

}  // namespace tessan::glob
