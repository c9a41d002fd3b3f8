// A workspace glob compares ASCII letters case-insensitively and every
// other character exactly, `*`, `?` and classes never match `/`, and `**`
// spans whole components only. So the text before a pattern's first
// wildcard must begin the candidate, and every component free of wildcards
// must equal one of the candidate's components, letters folded to lower
// case; only the candidates passing the narrower of these tests need the
// glob matcher.
#include "ecosystems/node/workspace/candidate_index.h"

#include <algorithm>

#include "lib/glob/glob.h"

namespace tessan::ecosystems::node {
namespace {

constexpr std::string_view kWildcardChars = "*?[]";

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

// Calls `fn` with each non-empty `/`-separated component of `text`.
template <typename Fn>
void for_each_component(std::string_view text, Fn fn) {
  size_t start = 0;
  while (start <= text.size()) {
    const size_t end = std::min(text.find('/', start), text.size());
    if (end > start) fn(text.substr(start, end - start));
    start = end + 1;
  }
}

}  // namespace

CandidateIndex::CandidateIndex(const std::vector<std::string>& candidates) : candidates_(candidates) {
  lowered_.reserve(candidates.size());
  texts_.reserve(candidates.size());
  for (size_t i = 0; i < candidates.size(); ++i) {
    const auto id = static_cast<uint32_t>(i);
    texts_.push_back(candidates[i].empty() ? std::string_view(".") : std::string_view(candidates[i]));
    lowered_.emplace_back(ascii_lowered(texts_.back()), id);
    for_each_component(lowered_.back().first, [&](std::string_view component) {
      std::vector<uint32_t>& ids = by_component_[std::string(component)];
      if (ids.empty() || ids.back() != id) ids.push_back(id);
    });
  }
  std::sort(lowered_.begin(), lowered_.end());
}

std::vector<uint32_t> CandidateIndex::possible(std::string_view alternative) const {
  // The candidates that begin with the literal start are contiguous.
  const std::string prefix = ascii_lowered(literal_prefix(alternative));
  const auto first = std::lower_bound(lowered_.begin(), lowered_.end(), prefix,
                                      [](const auto& entry, const std::string& p) { return entry.first < p; });
  const auto last = std::partition_point(
      first, lowered_.end(), [&](const auto& entry) { return std::string_view(entry.first).starts_with(prefix); });
  const std::vector<uint32_t>* narrowest = nullptr;
  size_t narrowest_size = static_cast<size_t>(last - first);
  static const std::vector<uint32_t> kNone;
  for_each_component(alternative, [&](std::string_view component) {
    if (component.find_first_of(kWildcardChars) != std::string_view::npos) return;
    const auto found = by_component_.find(ascii_lowered(component));
    const std::vector<uint32_t>& ids = found == by_component_.end() ? kNone : found->second;
    if (ids.size() < narrowest_size) {
      narrowest = &ids;
      narrowest_size = ids.size();
    }
  });
  if (narrowest) return *narrowest;
  std::vector<uint32_t> out;
  out.reserve(narrowest_size);
  for (auto it = first; it != last; ++it) out.push_back(it->second);
  std::sort(out.begin(), out.end());
  return out;
}

CandidateIndex::Outcome CandidateIndex::run(const std::string& alternative,
                                            const std::vector<uint32_t>& possible) const {
  Outcome outcome;
  outcome.tried = possible.size();
  glob::Compiled compiled = glob::compile_workspace_glob(alternative);
  if (!compiled) {
    outcome.error = std::move(compiled.error);
    return outcome;
  }
  for (uint32_t id : possible) {
    if (compiled.pattern->matches(texts_[id])) outcome.matches.push_back(id);
  }
  return outcome;
}

const CandidateIndex::Outcome* CandidateIndex::Budget::match(const std::string& alternative) {
  if (units_ == 0) return nullptr;
  auto known = index_.outcomes_.find(alternative);
  if (known != index_.outcomes_.end() && paid_.contains(alternative)) {
    --units_;
    return &known->second;
  }
  std::vector<uint32_t> possible;
  if (known == index_.outcomes_.end()) possible = index_.possible(alternative);
  const size_t cost = 1 + (known != index_.outcomes_.end() ? known->second.tried : possible.size());
  if (cost > units_) {
    units_ = 0;
    return nullptr;
  }
  units_ -= cost;
  paid_.insert(alternative);
  if (known == index_.outcomes_.end()) {
    known = index_.outcomes_.emplace(alternative, index_.run(alternative, possible)).first;
  }
  return &known->second;
}

}  // namespace tessan::ecosystems::node
