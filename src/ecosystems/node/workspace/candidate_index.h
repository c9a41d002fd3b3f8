// Matching of workspace glob alternatives against many candidate
// directories, with each distinct alternative compiled and run once.
#pragma once

#include <cstddef>
#include <unordered_map>
#include <string>
#include <string_view>
#include <vector>

namespace tessan::ecosystems::node {

class CandidateIndex {
 public:
  /// `candidates` in the file set's notation ("" for the scan root, which
  /// is matched as ".").
  /// Work is bounded by `budget`: each call of `match` costs one unit, and
  /// each candidate tried against a new alternative one more.
  CandidateIndex(const std::vector<std::string>& candidates, size_t budget);

  /// The outcome of one brace-expanded alternative: the positions of the
  /// candidates it matches (ascending), or the glob compiler's error.
  struct Outcome {
    std::vector<size_t> matches;
    std::string error;  ///< non-empty when the alternative does not compile
  };
  /// Null, and nothing done, when the budget cannot pay for it.
  const Outcome* match(const std::string& alternative);

 private:
  // Candidates as matched, with ASCII letters lowered, sorted, each with its
  // position in the caller's list.
  std::vector<std::pair<std::string, size_t>> lowered_;
  std::unordered_map<std::string, Outcome> outcomes_;  // looked up only, never iterated
  std::vector<std::string_view> texts_;  // the match text of each candidate
  size_t budget_;
};

}  // namespace tessan::ecosystems::node
