// Node workspace patterns: cleaning, brace expansion, and matching against
// the directories that hold a package.json.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tessan::ecosystems::node {

class CandidateIndex;

/// A cleaned pattern, or the reason it cannot be one.
struct PatternError {
  std::string message;
};
std::variant<std::string, PatternError> normalize_workspace_pattern(std::string_view pattern);

/// Brace expansion is bounded: at most this many alternatives per pattern,
/// and at most this many bytes of text built while expanding one pattern.
/// Expansion stops at either bound and keeps the alternatives completed so
/// far (none, for a pattern too long to expand even once within the budget).
inline constexpr size_t kMaxBraceAlternatives = 1024;
inline constexpr size_t kMaxBraceExpansionBytes = 1 << 20;

/// `{a,b}` alternatives, first brace pair first, in order; braces do not nest.
std::vector<std::string> expand_braces(std::string_view pattern);

/// Matching is bounded too: one expansion spends at most this many units,
/// one per alternative looked at and one per candidate directory a new
/// alternative is tried against. When they run out, the remaining patterns
/// are skipped and reported (see `expand_workspace_patterns`).
inline constexpr size_t kMaxWorkspaceMatchWork = 1000000;

struct WorkspaceExpansion {
  std::vector<std::string> members;    ///< directories, byte-wise; the root as "."
  std::vector<std::string> unmatched;  ///< inclusion patterns matching nothing; sorted, unique
  std::vector<std::string> errors;     ///< sorted, unique
};

/// Matches `patterns` (a leading `!` excludes) against `candidates`, the
/// directories that hold a package.json, "" being the scan root. Should the
/// work bound be reached, the pattern at hand and those after it are left
/// out and the error "too many workspace globs to match: `{}` and the
/// patterns after it were skipped" names the first of them.
WorkspaceExpansion expand_workspace_patterns(const std::vector<std::string>& patterns,
                                             const std::vector<std::string>& candidates);
/// As above, against the candidates of `index`, which keeps the outcome of
/// every alternative for the next expansion; the work bound applies to each
/// expansion on its own, as if it had a fresh index. The patterns are
/// relative to `base`, the workspace root ("" for the scan root); members
/// stay relative to the scan root.
WorkspaceExpansion expand_workspace_patterns(const std::vector<std::string>& patterns, CandidateIndex& index,
                                             std::string_view base = {});

/// Whether the workspace pattern `pattern` matches the directory `path`. A
/// leading `!` is not interpreted.
bool workspace_pattern_matches(std::string_view pattern, std::string_view path);

}  // namespace tessan::ecosystems::node
