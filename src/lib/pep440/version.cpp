// PEP 440 version parsing, normal form and ordering.
#include <array>

#include "lib/pep440/pep440.h"
#include "lib/pep440/scan.h"

namespace tessan::pep440 {

namespace {

// Tries the spellings in order; the first one present at the cursor wins.
template <size_t N>
std::optional<size_t> spelling(Cursor& c, const std::array<std::string_view, N>& words) {
  // Order matters: "alpha" before "a", "preview" before "pre" and "rev" before "r". Otherwise the
  // short word would match and leave "lpha" or "view" behind. The index returned points into
  // `words`.
  for (size_t i = 0; i < N; ++i) {
    if (c.accept_word(words[i])) return i;
  }
  return std::nullopt;
}

// [._-]? letters [._-]? digits? -- the shape shared by pre-, post- and
// development-release segments.
struct Suffix {
  // Index into the spelling array that matched.
  size_t spelling = 0;
  // Stays zero when no digits follow, so "1.0a" reads as a0.
  Number number;
};

template <size_t N>
std::optional<Suffix> lettered_suffix(Cursor& c, const std::array<std::string_view, N>& words) {
  // With no word at the cursor, the whole segment rewinds, leaving a leading separator for the
  // next segment or for the final end check.
  const size_t start = c.pos;
  c.accept_separator();
  const auto which = spelling(c, words);
  if (!which) {
    c.pos = start;
    return std::nullopt;
  }
  Suffix suffix{*which, Number{}};
  c.accept_separator();
  if (auto digits = c.digits()) suffix.number = *digits;
  return suffix;
}

// Splits on '.', '_' or '-'. Numeric segments become numbers and others are lower-cased, so
// "+Ubuntu-01" gives [ubuntu, 1]. Fails only when no alphanumeric run follows '+'.
std::optional<std::vector<LocalSegment>> local_label(Cursor& c) {
  std::vector<LocalSegment> segments;
  while (true) {
    const std::string_view word = c.alnum_run();
    if (word.empty()) return std::nullopt;
    LocalSegment segment;
    segment.numeric = word.find_first_not_of("0123456789") == std::string_view::npos;
    if (segment.numeric) {
      segment.number = Number::from_digits(word);
    } else {
      for (char ch : word) segment.text += static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch);
    }
    segments.push_back(std::move(segment));
    if (!c.at_separator()) return segments;
    const size_t before = c.pos;
    ++c.pos;
    // A trailing separator is left at the cursor, so `parse_version` then fails its `at_end`
    // check.
    if (c.alnum_run_length() == 0) {
      c.pos = before;  // a trailing separator is not part of the label
      return segments;
    }
  }
}

constexpr std::array<std::string_view, 8> kPreSpellings = {"alpha", "a", "beta", "b", "preview", "pre", "c", "rc"};
// Parallel to `kPreSpellings`: the matched spelling's index selects the kind, so "preview" and "c"
// both give rc.
constexpr std::array<PreKind, 8> kPreKinds = {PreKind::a, PreKind::a, PreKind::b, PreKind::b,
                                              PreKind::rc, PreKind::rc, PreKind::rc, PreKind::rc};
constexpr std::array<std::string_view, 3> kPostSpellings = {"post", "rev", "r"};
constexpr std::array<std::string_view, 1> kDevSpellings = {"dev"};

// Ranks of the pre-release slot: a development release without pre- or
// post-release sorts before every pre-release, a final release after them.
constexpr int kRankDevOnly = -1;
constexpr int kRankFinal = 3;

// Pre-release kinds rank by their enum value, which `to_string` also uses to index {"a", "b",
// "rc"}, so they are 0 to 2. Hence 1.0.dev1 (-1) < 1.0a1 (0) < 1.0 (3). 1.0.post1.dev1 has a
// post-release and ranks 3.
int pre_rank(const Version& v) {
  if (v.pre_kind) return static_cast<int>(*v.pre_kind);
  return (!v.post && v.dev) ? kRankDevOnly : kRankFinal;
}

int compare_local(const std::vector<LocalSegment>& a, const std::vector<LocalSegment>& b) {
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
    const LocalSegment& x = a[i];
    const LocalSegment& y = b[i];
    // Alphanumeric segments sort before numeric ones.
    if (x.numeric != y.numeric) return x.numeric ? 1 : -1;
    // Numeric segments compare as numbers, text segments bytewise.
    const int c = x.numeric ? compare(x.number, y.number) : x.text.compare(y.text);
    if (c != 0) return c < 0 ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  // With a shared prefix the shorter label sorts first: +ubuntu < +ubuntu.1.
  return a.size() < b.size() ? -1 : 1;
}

int sign(int c) { return c < 0 ? -1 : (c > 0 ? 1 : 0); }

}  // namespace

Number Number::from_digits(std::string_view digits) {
  // An all-zero or empty digit string becomes "0", so every number has no leading zeros.
  const size_t first = digits.find_first_not_of('0');
  Number n;
  n.digits = first == std::string_view::npos ? "0" : std::string(digits.substr(first));
  return n;
}

int compare(const Number& a, const Number& b) {
  // Without leading zeros, a longer string is a larger number, and equal lengths compare bytewise.
  // "10" beats "9" by length alone, with no overflow for any size.
  if (a.digits.size() != b.digits.size()) return a.digits.size() < b.digits.size() ? -1 : 1;
  return sign(a.digits.compare(b.digits));
}

std::optional<Version> parse_version(std::string_view text) {
  Cursor c{trim_python_space(text)};
  Version v;
  if (c.peek_lower() == 'v') ++c.pos;
  const size_t number_start = c.pos;
  // As in the specifier's plain-release check, digits without '!' are rewound and re-read as the
  // release.
  if (auto epoch = c.digits(); epoch && c.accept('!')) {
    v.epoch = *epoch;
  } else {
    c.pos = number_start;
  }
  auto first = c.digits();
  if (!first) return std::nullopt;
  v.release.push_back(*first);
  // A dot continues the release only when a digit follows, so "1.0.post1" leaves ".post1" for the
  // suffix parsers.
  while (c.peek() == '.' && c.is_digit_at(c.pos + 1)) {
    ++c.pos;
    v.release.push_back(*c.digits());
  }
  if (auto pre = lettered_suffix(c, kPreSpellings)) {
    v.pre_kind = kPreKinds[pre->spelling];
    v.pre_number = pre->number;
  }
  // "-" followed directly by a digit is a post-release, so "1.0-1" gives post 1.
  if (c.peek() == '-' && c.is_digit_at(c.pos + 1)) {
    ++c.pos;
    v.post = c.digits();  // the implicit post-release spelling "1.0-1"
  } else if (auto post = lettered_suffix(c, kPostSpellings)) {
    v.post = post->number;
  }
  if (auto dev = lettered_suffix(c, kDevSpellings)) v.dev = dev->number;
  if (c.accept('+')) {
    auto local = local_label(c);
    if (!local) return std::nullopt;
    v.local = std::move(*local);
  }
  // Any unread text, such as "1.0 x" or "1.0+local-", makes the whole version invalid.
  if (!c.at_end()) return std::nullopt;
  return v;
}

Version Version::public_version() const {
  // Keeps the pre-, post- and dev-releases and drops only the local label.
  Version v = *this;
  v.local.clear();
  return v;
}

Version Version::base_version() const {
  // Keeps only epoch and release, so 1!2.0rc1.post3 gives 1!2.0.
  Version v;
  v.epoch = epoch;
  v.release = release;
  return v;
}

std::string Version::to_string() const {
  std::string out;
  // Writes the normal form. A zero epoch is omitted, pre-releases are attached directly and
  // post/dev take a dot. "v1.0-Alpha_2" prints as "1.0a2".
  if (epoch.digits != "0") out += epoch.digits + "!";
  for (size_t i = 0; i < release.size(); ++i) {
    if (i > 0) out += '.';
    out += release[i].digits;
  }
  if (pre_kind) {
    static constexpr std::string_view kNames[] = {"a", "b", "rc"};
    out += kNames[static_cast<int>(*pre_kind)];
    out += pre_number.digits;
  }
  if (post) out += ".post" + post->digits;
  if (dev) out += ".dev" + dev->digits;
  for (size_t i = 0; i < local.size(); ++i) {
    out += i == 0 ? '+' : '.';
    out += local[i].numeric ? local[i].number.digits : local[i].text;
  }
  return out;
}

int compare(const Version& a, const Version& b) {
  // Epoch decides first, then the zero-padded release, then the rank, then the suffix numbers, and
  // the local label last.
  if (const int c = compare(a.epoch, b.epoch)) return c;
  // Release segments compare as if padded with zeros: 1.0 == 1.0.0.
  const size_t n = std::max(a.release.size(), b.release.size());
  static const Number kZero;
  for (size_t i = 0; i < n; ++i) {
    const Number& x = i < a.release.size() ? a.release[i] : kZero;
    const Number& y = i < b.release.size() ? b.release[i] : kZero;
    if (const int c = compare(x, y)) return c;
  }
  if (const int ra = pre_rank(a), rb = pre_rank(b); ra != rb) return ra < rb ? -1 : 1;
  if (a.pre_kind) {
    // Equal ranks from 0 to 2 mean both sides carry the same pre-release kind, so `b.pre_number`
    // is meaningful here.
    if (const int c = compare(a.pre_number, b.pre_number)) return c;
  }
  // A post-release sorts after the same version without one: 1.0 < 1.0.post0.
  if (a.post.has_value() != b.post.has_value()) return a.post ? 1 : -1;
  if (a.post) {
    if (const int c = compare(*a.post, *b.post)) return c;
  }
  // A development release sorts before the same version without one.
  if (a.dev.has_value() != b.dev.has_value()) return a.dev ? -1 : 1;
  if (a.dev) {
    if (const int c = compare(*a.dev, *b.dev)) return c;
  }
  // A version without a local label sorts before any with one: 1.0 < 1.0+abc.
  if (a.local.empty() != b.local.empty()) return a.local.empty() ? -1 : 1;
  return compare_local(a.local, b.local);
}

}  // namespace tessan::pep440
