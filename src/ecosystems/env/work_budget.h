// The bound on analysis work that no input can pass: the variable search
// stops where one is spent and says so with an info diagnostic, as the file
// budget of sources.h does for the files it reads.
#pragma once

#include <cstdint>
#include <string_view>

#include "model/records.h"

namespace tessan::ecosystems::env {

/// At most this many variable reads are taken from one source file...
inline constexpr uint64_t kMaxReadsPerFile = 10000;
/// ... at most this many records from one application's search...
inline constexpr uint64_t kMaxReadsPerApplication = 100000;
/// ... and at most this many field merges resolve its settings classes.
inline constexpr uint64_t kMaxMergeStepsPerApplication = 4000000;

/// A count of work items against a fixed limit.
class WorkBudget {
 public:
  explicit WorkBudget(uint64_t limit) : limit_(limit) {}
  /// Whether `items` more fit; once one does not, none does.
  bool spend(uint64_t items = 1) {
    if (reached_ || items > limit_ - used_) {
      reached_ = true;
      return false;
    }
    used_ += items;
    return true;
  }
  bool reached() const { return reached_; }
  uint64_t limit() const { return limit_; }

 private:
  uint64_t limit_;
  uint64_t used_ = 0;
  bool reached_ = false;
};

/// The info diagnostic of a spent budget: `path` is the file or application
/// directory ("" for the root), `what` says which work stopped where.
model::Diagnostic work_budget_diagnostic(std::string_view path, std::string_view what);

}  // namespace tessan::ecosystems::env
