// PEP 440 version specifiers ("Version specifiers" section) and their
// containment test.
#include "lib/pep440/pep440.h"
#include "lib/pep440/scan.h"
#include "lib/text/utf8.h"
#include "lib/unicode/properties.h"

namespace tessan::pep440 {

namespace {

// `v? (N!)? N(.N)*` and nothing else: the version part of a prefix match.
bool is_plain_release(std::string_view text) {
  // Accepts "1.2", "v1!2.0" and the like; "1.0a1" or "1.*" fail the final `at_end` check or a
  // `digits` call.
  Cursor c{text};
  if (c.peek_lower() == 'v') ++c.pos;
  const size_t start = c.pos;
  // Digits not followed by '!' are not an epoch, so the cursor rewinds and they are read again as
  // the first release component.
  if (!(c.digits() && c.accept('!'))) c.pos = start;
  if (!c.digits()) return false;
  while (c.accept('.')) {
    if (!c.digits()) return false;
  }
  return c.at_end();
}

// `decode_at` advances `pos` past each decoded character, so this walks the text one code point at
// a time.
bool has_python_space(std::string_view text) {
  size_t pos = 0;
  while (pos < text.size()) {
    if (is_python_space(text::decode_at(text, pos))) return true;
  }
  return false;
}

// PEP 440 prefix matching: `v`'s release, padded with zeros, starts with
// `release` (local labels and suffixes are ignored).
bool prefix_matches(const Version& v, const Number& epoch, const std::vector<Number>& release, size_t count) {
  // Epochs must be equal. Components missing from `v` count as zero, so v = 1 matches release [1,
  // 0] with count 2. `count` may be shorter than `release`, as `~=` needs.
  if (v.epoch != epoch) return false;
  static const Number kZero;
  for (size_t i = 0; i < count; ++i) {
    const Number& own = i < v.release.size() ? v.release[i] : kZero;
    if (own != release[i]) return false;
  }
  return true;
}

bool equals(const Version& v, const Specifier& s) {
  // `s.version` was parsed from the text without ".*", so "==1.2.*" compares the first two
  // components of `v`.
  if (s.wildcard) return prefix_matches(v, s.version->epoch, s.version->release, s.version->release.size());
  // Without a local label in the clause, the candidate's label is ignored.
  if (s.version->local.empty()) return compare(v.public_version(), *s.version) == 0;
  return compare(v, *s.version) == 0;
}

bool less_than(const Version& v, const Version& s) {
  // "<2.0" against 2.0a1 passes this test, but `earliest` becomes 2.0.dev0 and 2.0a1 >= 2.0.dev0,
  // so it is rejected. 1.9a1 is below 2.0.dev0 and is accepted.
  if (compare(v, s) >= 0) return false;
  // "<V" excludes the pre-releases of V itself unless V is one.
  if (!s.is_prerelease() && v.is_prerelease()) {
    Version earliest = s.public_version();
    // A dev0 on V's own release is the lowest version that still belongs to V.
    earliest.dev = Number{};
    if (compare(v, earliest) >= 0) return false;
  }
  return true;
}

bool greater_than(const Version& v, const Version& s) {
  if (compare(v, s) <= 0) return false;
  // ">V" excludes the post-releases of V unless V is one, and V's local
  // versions.
  if (!s.is_postrelease() && v.is_postrelease()) {
    Version base = v.public_version();
    base.post.reset();
    base.dev.reset();
    if (compare(base, s) == 0) return false;
  }
  if (!v.local.empty() && compare(v.public_version(), s) == 0) return false;
  return true;
}

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = text::ascii_lower(c);
  return out;
}

}  // namespace

bool is_python_space(char32_t cp) { return (cp >= 0x1C && cp <= 0x1F) || unicode::is_white_space(cp); }

std::string_view trim_python_space(std::string_view text) {
  size_t start = 0;
  while (start < text.size()) {
    size_t next = start;
    if (!is_python_space(text::decode_at(text, next))) break;
    start = next;
  }
  size_t end = text.size();
  while (end > start) {
    size_t lead = end - 1;
    while (lead > start && (static_cast<unsigned char>(text[lead]) & 0xC0) == 0x80 && end - lead < 4) --lead;
    size_t next = lead;
    // Decoding from `lead` must end exactly at `end`. If it does not, the bytes there do not form
    // one character ending at `end`, and trimming stops.
    if (!is_python_space(text::decode_at(text, next)) || next != end) break;
    end = lead;
  }
  return text.substr(start, end - start);
}

std::optional<Specifier> parse_specifier(std::string_view text) {
  const std::string_view clause = trim_python_space(text);
  Specifier s;
  std::string_view rest;
  // Tested before the operator table, since "===" also starts with "==".
  if (clause.starts_with("===")) {
    // Arbitrary equality: any text without white space, ";" or ")".
    s.op = Operator::arbitrary;
    s.version_text = std::string(trim_python_space(clause.substr(3)));
    // `s.version` may stay empty here: arbitrary equality never uses it and `matches` compares
    // text alone.
    if (s.version_text.find_first_of(";)") != std::string::npos || has_python_space(s.version_text)) {
      return std::nullopt;
    }
    s.version = parse_version(s.version_text);
    return s;
  }
  // The two-character spellings come before "<" and ">", otherwise "<=1.0" would read as "<"
  // followed by "=1.0", which does not parse.
  static constexpr std::pair<std::string_view, Operator> kOperators[] = {
      {"==", Operator::equal},        {"!=", Operator::not_equal}, {"~=", Operator::compatible},
      {"<=", Operator::less_equal},   {">=", Operator::greater_equal}, {"<", Operator::less},
      {">", Operator::greater},
  };
  bool found = false;
  for (const auto& [spelling, op] : kOperators) {
    if (clause.starts_with(spelling)) {
      s.op = op;
      rest = trim_python_space(clause.substr(spelling.size()));
      found = true;
      break;
    }
  }
  if (!found) return std::nullopt;

  const bool equality = s.op == Operator::equal || s.op == Operator::not_equal;
  // ".*" is removed before parsing, and what remains must be a bare release, so "==1.0a1.*" is
  // rejected.
  if (equality && rest.ends_with(".*")) {
    rest.remove_suffix(2);
    if (!is_plain_release(rest)) return std::nullopt;
    s.wildcard = true;
  }
  s.version_text = std::string(rest);
  s.version = parse_version(rest);
  // `parse_version` trims its input, so inner white space such as "1. 0" is caught here instead.
  if (!s.version || has_python_space(rest)) return std::nullopt;
  // Local labels only with == and !=; ~= needs two release components.
  if (!equality && !s.version->local.empty()) return std::nullopt;
  if (s.op == Operator::compatible && s.version->release.size() < 2) return std::nullopt;
  return s;
}

std::optional<SpecifierSet> parse_specifier_set(std::string_view text) {
  SpecifierSet set;
  size_t start = 0;
  // Splits on commas and skips empty pieces. ">=1,,<2" gives two clauses, and "" gives an empty
  // set. `start = end + 1` carries `start` past the length after the last piece, which ends the
  // loop.
  while (start <= text.size()) {
    size_t end = text.find(',', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view piece = trim_python_space(text.substr(start, end - start));
    start = end + 1;
    if (piece.empty()) continue;
    auto clause = parse_specifier(piece);
    if (!clause) return std::nullopt;
    set.specifiers.push_back(std::move(*clause));
  }
  return set;
}

bool Specifier::matches(const Version& v) const {
  // Compares the normal form of `v` with the clause text, ignoring ASCII case. So "===1.0" matches
  // a version read from "V1.0", but "===1.0.0" does not match 1.0.
  if (op == Operator::arbitrary) return ascii_lower(v.to_string()) == ascii_lower(version_text);
  const Version& s = *version;
  switch (op) {
    case Operator::equal: return equals(v, *this);
    case Operator::not_equal: return !equals(v, *this);
    // The candidate's local label is dropped, so 1.0+abc satisfies "<=1.0".
    case Operator::less_equal: return compare(v.public_version(), s) <= 0;
    case Operator::greater_equal: return compare(v.public_version(), s) >= 0;
    case Operator::less: return less_than(v, s);
    case Operator::greater: return greater_than(v, s);
    case Operator::compatible:
      // ~=X.Y.Z means >=X.Y.Z together with ==X.Y.*; suffixes of the clause
      // do not count towards the prefix.
      return compare(v.public_version(), s) >= 0 && prefix_matches(v, s.epoch, s.release, s.release.size() - 1);
    case Operator::arbitrary: break;
  }
  return false;
}

// Every clause must match, so an empty set contains every version.
bool SpecifierSet::contains(const Version& v) const {
  for (const Specifier& s : specifiers) {
    if (!s.matches(v)) return false;
  }
  return true;
}

}  // namespace tessan::pep440
