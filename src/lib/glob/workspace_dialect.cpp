// The workspace dialect, as Unix shell-style pattern libraries read it:
// `**` must be a whole path component and swallows the `/` after it, more
// than two `*` in a row are refused, and a class needs at least one member
// before its closing `]` (so `[]]` and `[!]]` list `]`). Positions in error
// messages count characters from 0.
#include "lib/glob/dialects.h"
#include "lib/text/utf8.h"

namespace tessan::glob {

namespace {

constexpr std::string_view kWildcards = "wildcards are either regular `*` or recursive `**`";
constexpr std::string_view kRecursiveWildcards = "recursive wildcards must form a single path component";
constexpr std::string_view kInvalidRange = "invalid range pattern";

std::string syntax_error(size_t position, std::string_view message) {
  return "Pattern syntax error near position " + std::to_string(position) + ": " + std::string(message);
}

/// Members of a class body: `a-z` is a range wherever a `-` has a character
/// on both sides, any other character stands for itself.
CharClass class_of(const std::u32string& chars, size_t begin, size_t end, bool negated) {
  CharClass cls;
  cls.negated = negated;
  cls.never_slash = true;
  cls.fold = ClassFold::letter_ranges;
  size_t i = begin;
  while (i < end) {
    if (i + 3 <= end && chars[i + 1] == '-') {
      cls.ranges.push_back({chars[i], chars[i + 2]});
      i += 3;
    } else {
      cls.ranges.push_back({chars[i], chars[i]});
      i += 1;
    }
  }
  return cls;
}

/// Index of the first `]` at or after `from`, or npos.
size_t find_close(const std::u32string& chars, size_t from) {
  for (size_t j = from; j < chars.size(); ++j) {
    if (chars[j] == ']') return j;
  }
  return std::u32string::npos;
}

}  // namespace

std::variant<Parsed, std::string> parse_workspace_glob(std::string_view pattern) {
  std::u32string chars;
  for (size_t pos = 0; pos < pattern.size();) chars.push_back(text::decode_at(pattern, pos));

  Parsed parsed;
  auto push = [&](TokenKind kind, char32_t ch = 0) {
    Token t;
    t.kind = kind;
    t.ch = ch;
    parsed.tokens.push_back(std::move(t));
  };
  size_t i = 0;
  while (i < chars.size()) {
    const char32_t c = chars[i];
    if (c == '?') {
      push(TokenKind::any_char);
      ++i;
    } else if (c == '*') {
      const size_t start = i;
      while (i < chars.size() && chars[i] == '*') ++i;
      const size_t count = i - start;
      if (count > 2) return syntax_error(start + 2, kWildcards);
      if (count == 1) {
        push(TokenKind::any_run);
        continue;
      }
      if (start != 0 && chars[start - 1] != '/') return syntax_error(start - 1, kRecursiveWildcards);
      if (i < chars.size()) {
        if (chars[i] != '/') return syntax_error(i, kRecursiveWildcards);
        ++i;  // the `/` belongs to the `**`
      } else if (!parsed.tokens.empty() && parsed.tokens.back().kind == TokenKind::literal &&
                 parsed.tokens.back().ch == '/') {
        // `**` stands for any number of whole components, none included, so
        // a trailing `x/**` also matches `x` itself.
        parsed.tokens.pop_back();
        push(TokenKind::recursive_tail);
        continue;
      }
      if (parsed.tokens.empty() || parsed.tokens.back().kind != TokenKind::recursive_component) {
        push(TokenKind::recursive_component);
      }
    } else if (c == '[') {
      // `[!` needs one member and a `]` after it; `[` needs one member and
      // a `]`. The first member may itself be `]`.
      size_t close = std::u32string::npos;
      bool negated = false;
      if (i + 4 <= chars.size() && chars[i + 1] == '!') {
        close = find_close(chars, i + 3);
        negated = true;
      } else if (i + 3 <= chars.size() && chars[i + 1] != '!') {
        close = find_close(chars, i + 2);
      }
      if (close == std::u32string::npos) return syntax_error(i, kInvalidRange);
      const size_t body = i + (negated ? 2 : 1);
      Token t;
      t.kind = TokenKind::char_class;
      t.class_index = static_cast<uint32_t>(parsed.classes.size());
      parsed.classes.push_back(class_of(chars, body, close, negated));
      parsed.tokens.push_back(std::move(t));
      i = close + 1;
    } else {
      push(TokenKind::literal, c);
      ++i;
    }
  }
  return parsed;
}

}  // namespace tessan::glob
