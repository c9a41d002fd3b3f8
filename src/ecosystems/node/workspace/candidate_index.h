// Matching of workspace glob alternatives against many candidate
// directories. One index serves every workspace of a scan: each distinct
// alternative is compiled and run once, and only against the candidates its
// literal parts leave possible.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace tessan::ecosystems::node {

class CandidateIndex {
 public:
  /// `candidates` in the file set's notation ("" for the scan root, which
  /// is matched as "."); the index refers to them, so they must outlive it.
  explicit CandidateIndex(const std::vector<std::string>& candidates);

  const std::vector<std::string>& candidates() const { return candidates_; }

  /// The outcome of one brace-expanded alternative: the positions of the
  /// candidates it matches (ascending), or the glob compiler's error.
  struct Outcome {
    std::vector<size_t> matches;
    std::string error;  ///< non-empty when the alternative does not compile
    size_t tried = 0;   ///< candidates the glob had to be run against
  };

  /// The work one expansion may spend. Each alternative looked at costs one
  /// unit, and the first look at an alternative within the budget one more
  /// per candidate it must be tried against, whether or not another budget
  /// of the same index already paid for that work.
  class Budget {
   public:
    Budget(CandidateIndex& index, size_t units) : index_(index), units_(units) {}
    /// Null, and nothing charged, when the budget cannot pay for it.
    const Outcome* match(const std::string& alternative);

   private:
    CandidateIndex& index_;
    size_t units_;
    std::unordered_set<std::string> paid_;
  };

 private:
  // The candidates an alternative can match at all: the smallest of the
  // range that begins with its literal start and the lists of candidates
  // holding one of its literal components.
  std::vector<uint32_t> possible(std::string_view alternative) const;
  Outcome run(const std::string& alternative, const std::vector<uint32_t>& possible) const;

  const std::vector<std::string>& candidates_;
  std::vector<std::string_view> texts_;  // the match text of each candidate
  // Candidates as matched, with ASCII letters lowered, sorted, each with its
  // position in the caller's list.
  std::vector<std::pair<std::string, uint32_t>> lowered_;
  // Each component (ASCII letters lowered) → the candidates that have it, ascending.
  std::unordered_map<std::string, std::vector<uint32_t>> by_component_;
  std::unordered_map<std::string, Outcome> outcomes_;  // looked up only, never iterated
};

}  // namespace tessan::ecosystems::node
