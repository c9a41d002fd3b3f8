// Node workspace patterns: cleaning, brace expansion, and matching against
// the directories that hold a package.json.
#include "ecosystems/node/workspace/patterns.h"

#include <algorithm>
#include <deque>
#include <optional>

#include "ecosystems/node/workspace/candidate_index.h"
#include "lib/glob/glob.h"
#include "lib/text/utf8.h"

namespace tessan::ecosystems::node {
namespace {

constexpr std::string_view kManifestSuffix = "/package.json";

std::string invalid_glob(std::string_view pattern, std::string_view message) {
  return "invalid workspace glob `" + std::string(pattern) + "`: " + std::string(message);
}

bool has_parent_component(std::string_view pattern) {
  size_t start = 0;
  for (;;) {
    const size_t end = std::min(pattern.find('/', start), pattern.size());
    if (pattern.substr(start, end - start) == "..") return true;
    if (end == pattern.size()) return false;
    start = end + 1;
  }
}

// The first brace pair of `s` that holds a comma: the text before it, the
// alternatives inside and the text after it.
struct BracePair {
  std::string_view prefix;
  std::vector<std::string_view> alternatives;
  std::string_view suffix;
};

std::optional<BracePair> first_brace_pair(std::string_view s) {
  const size_t open = s.find('{');
  if (open == std::string_view::npos) return std::nullopt;
  const size_t close = s.find('}', open + 1);
  if (close == std::string_view::npos) return std::nullopt;
  const std::string_view inner = s.substr(open + 1, close - open - 1);
  if (inner.find(',') == std::string_view::npos) return std::nullopt;
  BracePair pair{s.substr(0, open), {}, s.substr(close + 1)};
  size_t start = 0;
  for (;;) {
    const size_t comma = std::min(inner.find(',', start), inner.size());
    pair.alternatives.push_back(inner.substr(start, comma - start));
    if (comma == inner.size()) break;
    start = comma + 1;
  }
  return pair;
}

/// A workspace glob matching exactly `path`: each of the dialect's special
/// characters stands in a class of its own.
std::string literal_glob(std::string_view path) {
  std::string out;
  out.reserve(path.size());
  for (char c : path) {
    if (c == '*' || c == '?' || c == '[') {
      out.append({'[', c, ']'});
    } else {
      out.push_back(c);
    }
  }
  return out;
}

template <typename T>
void sort_unique(std::vector<T>& items) {
  std::sort(items.begin(), items.end());
  items.erase(std::unique(items.begin(), items.end()), items.end());
}

}  // namespace

std::variant<std::string, PatternError> normalize_workspace_pattern(std::string_view pattern) {
  std::string s(text::trim_white_space(pattern));
  std::replace(s.begin(), s.end(), '\\', '/');
  std::string_view v = s;
  while (v.starts_with("./")) v.remove_prefix(2);
  while (v.starts_with('/')) v.remove_prefix(1);
  while (v.ends_with('/')) v.remove_suffix(1);
  if (v.empty()) return PatternError{"empty pattern"};
  if (v.ends_with(kManifestSuffix)) {
    v.remove_suffix(kManifestSuffix.size());
    if (v.empty()) return PatternError{"empty pattern"};
  }
  if (has_parent_component(v)) return PatternError{"pattern escapes the workspace root"};
  return std::string(v);
}

// Depth-first over the brace pairs, as if each alternative were expanded in
// turn by recursion, but with an explicit stack: the number of pairs is
// bounded only by the length of the pattern. Every built text is charged to
// a byte budget, so that neither the count nor the size of the results can
// grow beyond the bounds declared in the header.
std::vector<std::string> expand_braces(std::string_view pattern) {
  struct Frame {
    std::string text;  // owns the views of `pair`
    BracePair pair;
    size_t next = 0;
  };
  std::vector<std::string> results;
  std::deque<Frame> stack;  // growing it keeps the frames in place
  size_t budget = kMaxBraceExpansionBytes;

  // Emits `text` or opens a frame for its first brace pair; false once the
  // result count is reached.
  auto visit = [&](std::string text) {
    Frame& frame = stack.emplace_back();
    frame.text = std::move(text);
    if (std::optional<BracePair> pair = first_brace_pair(frame.text)) {
      frame.pair = std::move(*pair);
      return true;
    }
    results.push_back(std::move(frame.text));
    stack.pop_back();
    return results.size() < kMaxBraceAlternatives;
  };

  if (!visit(std::string(pattern))) return results;
  while (!stack.empty()) {
    Frame& frame = stack.back();
    if (frame.next == frame.pair.alternatives.size()) {
      stack.pop_back();
      continue;
    }
    const std::string_view alternative = frame.pair.alternatives[frame.next++];
    const size_t size = frame.pair.prefix.size() + alternative.size() + frame.pair.suffix.size();
    if (size > budget) break;
    budget -= size;
    std::string child;
    child.reserve(size);
    child.append(frame.pair.prefix).append(alternative).append(frame.pair.suffix);
    if (!visit(std::move(child))) break;
  }
  return results;
}

WorkspaceExpansion expand_workspace_patterns(const std::vector<std::string>& patterns,
                                             const std::vector<std::string>& candidates) {
  CandidateIndex index(candidates);
  return expand_workspace_patterns(patterns, index);
}

WorkspaceExpansion expand_workspace_patterns(const std::vector<std::string>& patterns, CandidateIndex& index,
                                             std::string_view base) {
  const std::string prefix = base.empty() ? std::string() : literal_glob(base) + "/";
  WorkspaceExpansion out;
  const std::vector<std::string>& candidates = index.candidates();
  CandidateIndex::Budget budget(index, kMaxWorkspaceMatchWork);
  // Positions in `candidates` of the directories each kind of pattern matched.
  std::vector<size_t> included;
  std::vector<size_t> excluded;
  for (const std::string& pattern : patterns) {
    const bool exclusion = pattern.starts_with('!');
    auto cleaned = normalize_workspace_pattern(exclusion ? std::string_view(pattern).substr(1) : pattern);
    if (auto* error = std::get_if<PatternError>(&cleaned)) {
      out.errors.push_back(invalid_glob(pattern, error->message));
      continue;
    }
    // The matches of this pattern count only once all its alternatives ran.
    std::vector<size_t> matches;
    bool matched = false;
    bool exhausted = false;
    for (const std::string& alternative : expand_braces(std::get<std::string>(cleaned))) {
      const CandidateIndex::Outcome* outcome = budget.match(prefix.empty() ? alternative : prefix + alternative);
      if (outcome == nullptr) {
        exhausted = true;
        break;
      }
      if (!outcome->error.empty()) {
        // Positions count in the pattern as written, not in its prefixed form.
        const std::string error = prefix.empty() ? outcome->error : glob::compile_workspace_glob(alternative).error;
        out.errors.push_back(invalid_glob(pattern, error));
      }
      matched = matched || !outcome->matches.empty();
      matches.insert(matches.end(), outcome->matches.begin(), outcome->matches.end());
    }
    if (exhausted) {
      out.errors.push_back("too many workspace globs to match: `" + pattern +
                           "` and the patterns after it were skipped");
      break;
    }
    if (!matched && !exclusion) out.unmatched.push_back(pattern);
    std::vector<size_t>& into = exclusion ? excluded : included;
    into.insert(into.end(), matches.begin(), matches.end());
  }
  sort_unique(included);
  sort_unique(excluded);
  auto next_excluded = excluded.begin();
  for (size_t i : included) {
    while (next_excluded != excluded.end() && *next_excluded < i) ++next_excluded;
    if (next_excluded == excluded.end() || *next_excluded != i) out.members.push_back(candidates[i]);
  }
  // Byte-wise order with the scan root ("") first, then written ".".
  sort_unique(out.members);
  if (!out.members.empty() && out.members.front().empty()) out.members.front() = ".";
  sort_unique(out.unmatched);
  sort_unique(out.errors);
  return out;
}

bool workspace_pattern_matches(std::string_view pattern, std::string_view path) {
  auto cleaned = normalize_workspace_pattern(pattern);
  if (std::holds_alternative<PatternError>(cleaned)) return false;
  for (const std::string& alternative : expand_braces(std::get<std::string>(cleaned))) {
    const glob::Compiled compiled = glob::compile_workspace_glob(alternative);
    if (compiled && compiled.pattern->matches(path)) return true;
  }
  return false;
}

}  // namespace tessan::ecosystems::node
