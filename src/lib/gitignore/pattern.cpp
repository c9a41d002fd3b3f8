#include "lib/gitignore/pattern.h"

#include <algorithm>
#include <array>

#include "lib/text/utf8.h"

namespace tessan::gitignore {

namespace {

// The bracket-expression classes git's wildmatch knows, ASCII only.
constexpr std::array<std::string_view, 12> kPosixClassNames = {
    "alnum", "alpha", "blank", "cntrl", "digit", "graph", "lower", "print", "punct", "space", "upper", "xdigit"};

bool in_posix_class(size_t index, char32_t c) {
  if (c >= 0x80) return false;
  const bool digit = c >= '0' && c <= '9';
  const bool lower = c >= 'a' && c <= 'z';
  const bool upper = c >= 'A' && c <= 'Z';
  const bool graph = c > 0x20 && c < 0x7F;
  switch (index) {
    case 0: return digit || lower || upper;
    case 1: return lower || upper;
    case 2: return c == ' ' || c == '\t';
    case 3: return c < 0x20 || c == 0x7F;
    case 4: return digit;
    case 5: return graph;
    case 6: return lower;
    case 7: return graph || c == ' ';
    case 8: return graph && !(digit || lower || upper);
    case 9: return c == ' ' || (c >= '\t' && c <= '\r');
    case 10: return upper;
    case 11: return digit || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    default: return false;
  }
}

// Reads the bracket expression that starts after `[` at `pos`, the way git's
// wildmatch reads it: the first member may be `]`, `-` between two members
// makes a range, `\` escapes, `[:name:]` names a class. Leaves `pos` after
// the closing `]`.
std::variant<CharClass, std::string> parse_class(std::string_view glob, size_t& pos) {
  CharClass out;
  if (pos < glob.size() && (glob[pos] == '!' || glob[pos] == '^')) {
    out.negated = true;
    ++pos;
  }
  const std::string kUnclosed = "unclosed character class; missing ']'";
  // The last single member, which a following `-` turns into a range start.
  char32_t previous = 0;
  bool has_previous = false;
  bool first = true;
  while (true) {
    if (pos >= glob.size()) return kUnclosed;
    if (glob[pos] == ']' && !first) {
      ++pos;
      out.settle();
      return out;
    }
    first = false;
    if (glob[pos] == '\\') {
      ++pos;
      if (pos >= glob.size()) return kUnclosed;
      const char32_t c = text::decode_at(glob, pos);
      out.ranges.push_back({c, c});
      previous = c;
      has_previous = true;
      continue;
    }
    if (glob[pos] == '-' && has_previous && pos + 1 < glob.size() && glob[pos + 1] != ']') {
      ++pos;
      if (glob[pos] == '\\') {
        ++pos;
        if (pos >= glob.size()) return kUnclosed;
      }
      const char32_t hi = text::decode_at(glob, pos);
      // The start was already added as a single member; a reversed range
      // adds nothing, as in git.
      if (previous <= hi) out.ranges.push_back({previous, hi});
      has_previous = false;
      continue;
    }
    if (glob[pos] == '[' && pos + 1 < glob.size() && glob[pos + 1] == ':') {
      const size_t close = glob.find(']', pos + 2);
      if (close == std::string_view::npos) return kUnclosed;
      if (close >= pos + 3 && glob[close - 1] == ':') {
        const std::string_view name = glob.substr(pos + 2, close - 1 - (pos + 2));
        size_t index = 0;
        while (index < kPosixClassNames.size() && kPosixClassNames[index] != name) ++index;
        if (index == kPosixClassNames.size()) return "invalid character class name '" + std::string(name) + "'";
        out.posix_classes |= 1u << index;
        pos = close + 1;
        has_previous = false;
        continue;
      }
      // No `:]` before the next `]`: the `[` is an ordinary member.
    }
    const char32_t c = text::decode_at(glob, pos);
    out.ranges.push_back({c, c});
    previous = c;
    has_previous = true;
  }
}

// Appends one literal character to the tokens, joining literal runs.
void push_literal(std::vector<Token>& tokens, std::string_view bytes) {
  if (tokens.empty() || tokens.back().kind != Token::Kind::literal) tokens.push_back(Token{});
  tokens.back().literal.append(bytes);
}

// Length of the UTF-8 character at `pos` (one byte for an ill-formed one).
size_t char_length(std::string_view s, size_t pos) {
  size_t next = pos;
  text::decode_at(s, next);
  return next - pos;
}

// Whether `s` holds `literal` at `pos`; most literals of a name glob are a
// few bytes, for which a call out to memcmp costs more than the comparison.
bool has_at(std::string_view s, size_t pos, std::string_view literal) {
  if (s.size() - pos < literal.size()) return false;
  for (size_t i = 0; i < literal.size(); ++i) {
    if (s[pos + i] != literal[i]) return false;
  }
  return true;
}

}  // namespace

void CharClass::settle() {
  uint64_t bits[2] = {0, 0};
  for (const Range& r : ranges) {
    for (char32_t c = r.lo; c <= r.hi && c < 0x80; ++c) bits[c >> 6] |= uint64_t{1} << (c & 63);
  }
  for (size_t i = 0; posix_classes && i < kPosixClassNames.size(); ++i) {
    if (!(posix_classes >> i & 1u)) continue;
    for (char32_t c = 0; c < 0x80; ++c) {
      if (in_posix_class(i, c)) bits[c >> 6] |= uint64_t{1} << (c & 63);
    }
  }
  ascii[0] = negated ? ~bits[0] : bits[0];
  ascii[1] = negated ? ~bits[1] : bits[1];
}

bool CharClass::contains_slowly(char32_t c) const {
  bool found = false;
  for (const Range& r : ranges) {
    if (c >= r.lo && c <= r.hi) {
      found = true;
      break;
    }
  }
  for (size_t i = 0; !found && i < kPosixClassNames.size(); ++i) {
    if ((posix_classes >> i & 1u) && in_posix_class(i, c)) found = true;
  }
  return found != negated;
}

// The classic single-backtrack wildcard match: on a mismatch, let the last
// `*` swallow one more character. Linear in practice and never exponential,
// which matters because patterns come from untrusted files.
bool Segment::matches(std::string_view s) const {
  size_t ti = 0, pos = 0;
  std::optional<size_t> star_ti;
  size_t star_pos = 0;
  while (true) {
    if (ti < tokens.size()) {
      const Token& t = tokens[ti];
      if (t.kind == Token::Kind::star) {
        star_ti = ti;
        star_pos = pos;
        ++ti;
        continue;
      }
      if (pos < s.size()) {
        if (t.kind == Token::Kind::literal) {
          if (has_at(s, pos, t.literal)) {
            pos += t.literal.size();
            ++ti;
            continue;
          }
        } else {
          size_t next = pos;
          const char32_t c = text::decode_at(s, next);
          if (t.kind == Token::Kind::any_char || t.char_class.contains(c)) {
            pos = next;
            ++ti;
            continue;
          }
        }
      }
    } else if (pos == s.size()) {
      return true;
    }
    if (!star_ti || star_pos >= s.size()) return false;
    star_pos += char_length(s, star_pos);
    pos = star_pos;
    ti = *star_ti + 1;
  }
}

std::optional<std::string_view> Segment::literal() const {
  if (any_components) return std::nullopt;
  if (tokens.empty()) return std::string_view();
  if (tokens.size() == 1 && tokens[0].kind == Token::Kind::literal) return std::string_view(tokens[0].literal);
  return std::nullopt;
}

std::variant<Pattern, std::string> Pattern::compile(std::string_view glob) {
  Pattern out;
  std::vector<std::vector<Token>> components(1);
  std::vector<bool> all_stars(1, true);
  std::vector<size_t> star_counts(1, 0);
  size_t pos = 0;
  while (pos < glob.size()) {
    const char c = glob[pos];
    auto& tokens = components.back();
    if (c == '/') {
      ++pos;
      components.emplace_back();
      all_stars.push_back(true);
      star_counts.push_back(0);
      continue;
    }
    if (c == '*') {
      ++pos;
      ++star_counts.back();
      if (tokens.empty() || tokens.back().kind != Token::Kind::star) tokens.push_back(Token{Token::Kind::star, {}, {}});
      continue;
    }
    all_stars.back() = false;
    if (c == '\\') {
      ++pos;
      if (pos >= glob.size()) return std::string("dangling '\\' at the end of the pattern");
      if (glob[pos] == '/') {  // an escaped separator still separates
        components.emplace_back();
        all_stars.push_back(true);
        star_counts.push_back(0);
        ++pos;
        continue;
      }
      const size_t n = char_length(glob, pos);
      push_literal(tokens, glob.substr(pos, n));
      pos += n;
      continue;
    }
    if (c == '?') {
      ++pos;
      tokens.push_back(Token{Token::Kind::any_char, {}, {}});
      continue;
    }
    if (c == '[') {
      ++pos;
      auto cls = parse_class(glob, pos);
      if (auto* error = std::get_if<std::string>(&cls)) return std::move(*error);
      tokens.push_back(Token{Token::Kind::char_class, {}, std::get<CharClass>(std::move(cls))});
      continue;
    }
    if (c == '\0') return std::string("NUL byte in pattern");
    const size_t n = char_length(glob, pos);
    push_literal(tokens, glob.substr(pos, n));
    pos += n;
  }

  // A leading `/` anchors and leaves an empty first component behind.
  size_t first = 0;
  if (components.size() > 1 && components[0].empty() && star_counts[0] == 0) {
    out.anchored_ = true;
    first = 1;
  }
  // Any `/` left in the pattern anchors it, as in git, even one inside a
  // bracket expression (which can never match a separator).
  if (components.size() > 1 || glob.find('/') != std::string_view::npos) out.anchored_ = true;
  for (size_t i = first; i < components.size(); ++i) {
    Segment segment;
    // Without a separator the pattern is matched against one name, where
    // `**` is no different from `*`.
    if (all_stars[i] && star_counts[i] >= 2 && components.size() > 1) {
      segment.any_components = true;
      out.has_any_components_ = true;
    } else {
      segment.tokens = std::move(components[i]);
    }
    out.segments_.push_back(std::move(segment));
  }
  return out;
}

bool Pattern::matches(std::string_view path) const {
  if (!anchored_) {
    const size_t slash = path.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    return segments_.size() == 1 && segments_[0].matches(name);
  }
  return matches_segments(path);
}

bool Pattern::matches_segments(std::string_view path) const {
  const size_t n_seg = segments_.size();
  if (!has_any_components_) {
    // One segment per component, without splitting the path up front.
    size_t start = 0;
    for (size_t i = 0; i < n_seg; ++i) {
      const size_t slash = path.find('/', start);
      const bool last = i + 1 == n_seg;
      if (last != (slash == std::string_view::npos)) return false;
      const size_t end = last ? path.size() : slash;
      if (!segments_[i].matches(path.substr(start, end - start))) return false;
      start = end + 1;
    }
    return true;
  }
  // Linear in the number of components: the state set of `start_state`
  // and `step` in a loop word (patterns with 64 segments or more, which no
  // real file has, take a vector of the same states).
  if (incremental()) {
    uint64_t state = start_state();
    size_t start = 0;
    while (true) {
      const size_t slash = path.find('/', start);
      if (slash == std::string_view::npos) return matches_after(state, path.substr(start));
      state = step(state, path.substr(start, slash - start));
      if (state == 0) return false;
      start = slash + 1;
    }
  }
  std::vector<char> reached(n_seg + 1, 0), next(n_seg + 1, 0);
  const auto close = [&](std::vector<char>& set) {
    for (size_t s = 0; s + 1 < n_seg; ++s) {
      if (set[s] && segments_[s].any_components) set[s + 1] = 1;
    }
  };
  reached[0] = 1;
  close(reached);
  size_t start = 0;
  while (true) {
    const size_t slash = path.find('/', start);
    const std::string_view part = path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    std::fill(next.begin(), next.end(), 0);
    for (size_t s = 0; s <= n_seg; ++s) {
      if (!reached[s]) continue;
      if (s == n_seg) {
        if (segments_[n_seg - 1].any_components) next[n_seg] = 1;
      } else if (segments_[s].any_components) {
        next[s + 1 == n_seg ? n_seg : s] = 1;
      } else if (segments_[s].matches(part)) {
        next[s + 1] = 1;
      }
    }
    close(next);
    reached.swap(next);
    if (slash == std::string_view::npos) return reached[n_seg];
    start = slash + 1;
  }
}

// The states of the segment automaton: from state s, a plain segment moves
// to s + 1 on a component it matches; a `**` inside the pattern may be
// skipped (an empty run) or stays put on any component; a `**` ending the
// pattern needs at least one component ("abc/**" matches inside abc, not
// abc itself), and the final state after it takes any further ones.
uint64_t Pattern::closure(uint64_t state) const {
  const size_t n_seg = segments_.size();
  for (size_t s = 0; s + 1 < n_seg; ++s) {
    if ((state >> s & 1u) && segments_[s].any_components) state |= uint64_t{1} << (s + 1);
  }
  return state;
}

uint64_t Pattern::start_state() const { return closure(1u); }

uint64_t Pattern::step(uint64_t state, std::string_view component) const {
  const size_t n_seg = segments_.size();
  uint64_t next = 0;
  for (size_t s = 0; s <= n_seg && (state >> s) != 0; ++s) {
    if (!(state >> s & 1u)) continue;
    if (s == n_seg) {
      if (segments_[n_seg - 1].any_components) next |= uint64_t{1} << n_seg;
    } else if (segments_[s].any_components) {
      next |= uint64_t{1} << (s + 1 == n_seg ? n_seg : s);
    } else if (segments_[s].matches(component)) {
      next |= uint64_t{1} << (s + 1);
    }
  }
  return closure(next);
}

std::optional<std::string_view> Pattern::last_component() const {
  if (!anchored_ || segments_.empty()) return std::nullopt;
  auto lit = segments_.back().literal();
  if (!lit || lit->empty()) return std::nullopt;
  return lit;
}

std::optional<std::string_view> Pattern::first_component() const {
  if (!anchored_ || segments_.empty()) return std::nullopt;
  auto lit = segments_.front().literal();
  if (!lit || lit->empty()) return std::nullopt;
  return lit;
}

std::optional<std::string_view> Pattern::literal_name() const {
  if (anchored_ || segments_.size() != 1) return std::nullopt;
  auto lit = segments_[0].literal();
  if (!lit || lit->empty()) return std::nullopt;
  return lit;
}

std::optional<std::string_view> Pattern::extension() const {
  if (anchored_ || segments_.size() != 1) return std::nullopt;
  const auto& tokens = segments_[0].tokens;
  if (tokens.size() != 2 || tokens[0].kind != Token::Kind::star || tokens[1].kind != Token::Kind::literal) {
    return std::nullopt;
  }
  const std::string_view ext = tokens[1].literal;
  if (ext.size() < 2 || ext[0] != '.' || ext.find('.', 1) != std::string_view::npos) return std::nullopt;
  return ext;
}

NameFilter Pattern::name_filter() const {
  NameFilter out;
  if (anchored_ || segments_.size() != 1) return out;
  out.any = false;
  const auto& tokens = segments_[0].tokens;
  for (const Token& t : tokens) {
    switch (t.kind) {
      case Token::Kind::literal: out.literal_bytes += static_cast<uint32_t>(t.literal.size()); break;
      case Token::Kind::star: out.star = true; break;
      case Token::Kind::any_char:
      case Token::Kind::char_class: ++out.singles; break;
    }
  }
  if (!tokens.empty() && tokens.front().kind == Token::Kind::literal) {
    out.first = static_cast<unsigned char>(tokens.front().literal.front());
  }
  if (!tokens.empty() && tokens.back().kind == Token::Kind::literal) {
    out.last = static_cast<unsigned char>(tokens.back().literal.back());
  }
  const size_t lead = !tokens.empty() && tokens.front().kind == Token::Kind::literal ? 1 : 0;
  if (lead < tokens.size() && tokens[lead].kind == Token::Kind::char_class) {
    out.class_at = lead ? static_cast<int32_t>(tokens.front().literal.size()) : 0;
    out.class_ascii[0] = tokens[lead].char_class.ascii[0];
    out.class_ascii[1] = tokens[lead].char_class.ascii[1];
  }
  return out;
}

}  // namespace tessan::gitignore
