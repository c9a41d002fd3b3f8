// Gitignore rules: parsing the lines of an ignore file and matching a path,
// relative to the directory the file sits in, as a file or as a directory.
// Follows `man gitignore`: blank lines and `#` comments hold no rule, `\`
// escapes the next character, unescaped trailing spaces are dropped, `!`
// re-includes, a trailing `/` restricts a pattern to directories, a leading
// or middle `/` anchors it to the file's directory, `*` and `?` never match
// `/`, `[...]` is a character class, and `**` matches across directories when
// it stands as a whole path component. Matching is case-sensitive; `?` and
// classes match one UTF-8 encoded character.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

namespace tessan::gitignore {

/// What a rule set says about one path.
enum class Verdict : uint8_t {
  none,       ///< no line matched
  ignore,     ///< the last matching line ignores the path
  whitelist,  ///< the last matching line re-includes it (`!`)
};

class Pattern;  // compiled glob of one line (pattern.h)

/// The few facts of a pattern that rule a name out at a glance: the bytes
/// its plain characters take, how many single characters (`?`, a class) it
/// holds, whether it has a `*`, and its first and last bytes when those are
/// plain. A rule that only tests the last component of a path matches no
/// name these rule out.
struct NameFilter {
  uint32_t literal_bytes = 0;
  uint32_t singles = 0;
  int16_t first = -1;  ///< the byte every matching name starts with, or -1
  int16_t last = -1;   ///< the byte every matching name ends with, or -1
  bool star = false;
  bool any = true;  ///< no facts: every path may match
  /// When the pattern begins with plain bytes and then a class: the byte
  /// offset of that class, and the ASCII characters it takes, one bit each.
  int32_t class_at = -1;
  uint64_t class_ascii[2] = {0, 0};
  /// Whether `name` may match; `ascii` says it holds no byte above 0x7F, so
  /// that every single character is one byte.
  /// The length bounds in one word: the least bytes (plain bytes and one
  /// per single character) above 32 bits, the single characters above 1,
  /// and whether there is a `*`; `gate_admits` reads it.
  uint64_t length_gate() const {
    if (any) return 1;
    return uint64_t{literal_bytes + singles} << 32 | uint64_t{singles & 0x7FFFFFFFu} << 1 | (star ? 1u : 0u);
  }
  static bool gate_admits(uint64_t gate, size_t size, bool ascii) {
    const uint64_t least = gate >> 32;
    if (size < least) return false;
    return (gate & 1u) || size <= least + (ascii ? 0 : 3) * ((gate >> 1) & 0x7FFFFFFFu);
  }
  bool admits(std::string_view name, bool ascii) const {
    if (any) return true;
    // Every single character takes one byte at least, and four at most.
    if (name.size() < size_t{literal_bytes} + singles) return false;
    if (!star && name.size() > size_t{literal_bytes} + (ascii ? 1 : 4) * size_t{singles}) return false;
    if (first >= 0 && static_cast<unsigned char>(name.front()) != first) return false;
    if (last >= 0 && static_cast<unsigned char>(name.back()) != last) return false;
    if (class_at >= 0) {
      // The name holds at least the plain bytes before the class and one
      // character for it; an ASCII byte there is that whole character.
      const auto c = static_cast<unsigned char>(name[static_cast<size_t>(class_at)]);
      if (c < 0x80 && !((class_ascii[c >> 6] >> (c & 63)) & 1u)) return false;
    }
    return true;
  }
};

/// One parsed line of an ignore file.
class Rule {
 public:
  Rule(std::string text, std::shared_ptr<const Pattern> pattern, bool negated, bool dir_only);
  /// The line as written (without its line end).
  const std::string& text() const { return text_; }
  bool negated() const { return negated_; }
  bool dir_only() const { return dir_only_; }
  /// Whether the pattern matches `path`, relative to the ignore file's
  /// directory, as a directory (`is_dir`) or as a file.
  bool matches(std::string_view path, bool is_dir) const;
  const Pattern& pattern() const { return *pattern_; }

 private:
  std::string text_;
  std::shared_ptr<const Pattern> pattern_;
  bool negated_;
  bool dir_only_;
};

/// A line that cannot become a rule, with the reason as text.
struct ParseError {
  std::string message;
};

/// Parses one line (without its `\n`; a final `\r` is part of the line, as in
/// git). A blank line or a comment gives an empty optional.
std::variant<std::optional<Rule>, ParseError> parse_line(std::string_view line);

/// A rejected line of a whole text, numbered from 1.
struct LineError {
  size_t line = 0;
  std::string message;
};

/// The rules of one ignore file, in line order, rooted at the file's
/// directory. Building never fails: rejected lines are simply left out.
class RuleSet {
 public:
  RuleSet() = default;
  /// `root` is the directory of the ignore file, repository-relative, with
  /// "" or "." for the repository root.
  explicit RuleSet(std::string root);

  /// Parses `text`: lines split at `\n`, a `\r` right before it removed, a
  /// final line without line end included. Rejected lines are appended to
  /// `errors` when given and left out.
  static RuleSet from_text(std::string root, std::string_view text, std::vector<LineError>* errors = nullptr);

  /// Appends a rule after the ones already held (later lines win).
  void add(Rule rule);

  const std::string& root() const { return root_; }
  bool empty() const { return rules_.empty(); }
  size_t size() const { return rules_.size(); }

  /// The verdict of the last rule matching `path`, which is relative to
  /// `root()`; `is_dir` says whether the path names a directory.
  Verdict match(std::string_view path, bool is_dir) const;
  /// The index of that last matching rule, if any.
  std::optional<size_t> last_match(std::string_view path, bool is_dir) const;
  const Rule& rule(size_t index) const { return rules_[index]; }

  /// Matching along a path one directory at a time, for callers that test
  /// every directory of a path from the top (as git does) and would
  /// otherwise match the rules spanning components (`**`) once per prefix:
  /// a walk is `walk_width()` state words, started by `start_walk`, moved
  /// into a directory by `descend`, and read by `match_after`.
  size_t walk_width() const { return index_ ? index_->walkers : 0; }
  void start_walk(uint64_t* states) const;
  void descend(const uint64_t* from, std::string_view component, uint64_t* to) const;
  /// Like `match`, for a `path` (relative to `root()`) whose leading
  /// directories `states` has consumed.
  Verdict match_after(const uint64_t* states, std::string_view path, bool is_dir) const;

  /// Like `match`, for a repository-relative path: `none` when the path does
  /// not lie below `root()`, else the verdict for the path relative to it.
  Verdict match_from_repository(std::string_view path, bool is_dir) const;

 private:
  friend class Nested;
  struct StringHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
  };
  /// Rule indices by key, with a mask of the key lengths present (bit
  /// min(length, 63)): nearly every lookup misses, and the mask says so
  /// without hashing the key.
  class Buckets {
   public:
    using Map = std::unordered_map<std::string, std::vector<size_t>, StringHash, std::equal_to<>>;
    std::vector<size_t>& operator[](std::string key) {
      lengths_ |= bit(key.size());
      return map_[std::move(key)];
    }
    const std::vector<size_t>* find(std::string_view key) const {
      if ((lengths_ & bit(key.size())) == 0) return nullptr;
      const auto it = map_.find(key);
      return it == map_.end() ? nullptr : &it->second;
    }
    bool contains(std::string_view key) const { return find(key) != nullptr; }
    Map::const_iterator begin() const { return map_.begin(); }
    Map::const_iterator end() const { return map_.end(); }

   private:
    static uint64_t bit(size_t length) { return uint64_t{1} << (length < 63 ? length : 63); }
    Map map_;
    uint64_t lengths_ = 0;
  };
  struct Index {
    // Rule indices, ascending, by the one name or extension they can match.
    Buckets names;
    Buckets extensions;
    // Anchored rules whose last (else first) segment is a plain name: only
    // a path ending (else starting) with that component can match them.
    Buckets last_components;
    Buckets first_components;
    std::vector<size_t> others;
    // Per rule of `others`, in the same order: what a name must be like for
    // the rule to have a chance (see `NameFilter`), read from one array so
    // that a file of many such rules is passed over without touching them;
    // first its bounds on the name's length alone, packed in one word (see
    // `length_gate`), which a long file of such rules streams through.
    std::vector<uint64_t> others_gates;
    std::vector<NameFilter> others_filters;
    // Per rule: its walk state slot, for the incremental patterns, which
    // `incremental` lists in line order.
    std::vector<uint32_t> slot;
    std::vector<size_t> incremental;
    uint32_t walkers = 0;
  };
  std::optional<size_t> last_match_in(std::string_view path, bool is_dir, const uint64_t* states) const;
  std::string root_;
  std::vector<Rule> rules_;
  // Literal-name and extension buckets over `rules_`, so that a long file of
  // plain names does not cost one glob match per line and path.
  std::shared_ptr<Index> index_;
};

}  // namespace tessan::gitignore
