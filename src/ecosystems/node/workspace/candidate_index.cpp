// Each distinct alternative is compiled once and tried only against the
// candidates that can match it: the text before its first wildcard is
// literal (letters folded to ASCII lower case), so only candidates that
// begin with that text need the glob matcher.
#include "ecosystems/node/workspace/candidate_index.h"

#include <algorithm>

#include "lib/glob/glob.h"

namespace tessan::ecosystems::node {
namespace {

std::string ascii_lowered(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// The literal start of a workspace glob: everything before its first `*`,
// `?` or `[`, less a final `/` (so that a `**` after it may stand for no
// component at all without the cut excluding anything).
std::string_view literal_prefix(std::string_view glob) {
  std::string_view prefix = glob.substr(0, std::min(glob.find_first_of("*?["), glob.size()));
  if (prefix.size() < glob.size() && prefix.ends_with('/')) prefix.remove_suffix(1);
  return prefix;
}

}  // namespace

CandidateIndex::CandidateIndex(const std::vector<std::string>& candidates, size_t budget) : budget_(budget) {
  lowered_.reserve(candidates.size());
  texts_.reserve(candidates.size());
  for (size_t i = 0; i < candidates.size(); ++i) {
    texts_.push_back(candidates[i].empty() ? std::string_view(".") : std::string_view(candidates[i]));
    lowered_.emplace_back(ascii_lowered(texts_.back()), i);
  }
  std::sort(lowered_.begin(), lowered_.end());
}

const CandidateIndex::Outcome* CandidateIndex::match(const std::string& alternative) {
  if (budget_ == 0) return nullptr;
  if (auto it = outcomes_.find(alternative); it != outcomes_.end()) {
    --budget_;
    return &it->second;
  }
  // The candidates that begin with the literal start are contiguous.
  const std::string prefix = ascii_lowered(literal_prefix(alternative));
  const auto first = std::lower_bound(lowered_.begin(), lowered_.end(), prefix,
                                      [](const auto& entry, const std::string& p) { return entry.first < p; });
  const auto last = std::partition_point(
      first, lowered_.end(), [&](const auto& entry) { return std::string_view(entry.first).starts_with(prefix); });
  const size_t cost = 1 + static_cast<size_t>(last - first);
  if (cost > budget_) {
    budget_ = 0;
    return nullptr;
  }
  budget_ -= cost;
  Outcome& outcome = outcomes_[alternative];
  glob::Compiled compiled = glob::compile_workspace_glob(alternative);
  if (!compiled) {
    outcome.error = std::move(compiled.error);
    return &outcome;
  }
  for (auto it = first; it != last; ++it) {
    if (compiled.pattern->matches(texts_[it->second])) outcome.matches.push_back(it->second);
  }
  std::sort(outcome.matches.begin(), outcome.matches.end());
  return &outcome;
}

}  // namespace tessan::ecosystems::node
