// Variable names no environment accepts, refused before they are copied
// into a record, and the one info diagnostic each refusal gives.
#pragma once

#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/records.h"

namespace tessan::ecosystems::env {

/// Longer names are refused: no real variable comes near it, and a longer
/// name repeated across reads would multiply the input in the result.
inline constexpr size_t kMaxNameBytes = 256;

/// Why no environment accepts `name` (empty, longer than kMaxNameBytes,
/// holding `=` or a control character), or nothing when one does. Only the
/// first kMaxNameBytes + 1 bytes matter, so a caller may pass a prefix.
std::optional<std::string> refusal_reason(std::string_view name);

/// Collects the refusals of one search: one diagnostic per file and reason,
/// however often the file repeats the name.
class RefusedNames {
 public:
  /// Whether `name` is accepted; otherwise notes its refusal at `path`.
  bool accept(std::string_view name, std::string_view path, const std::optional<model::Span>& span = std::nullopt);
  /// Moves the diagnostics noted so far to the end of `out`.
  void move_to(std::vector<model::Diagnostic>& out);

 private:
  std::set<std::pair<std::string, std::string>, std::less<>> seen_;  ///< (path, reason)
  std::vector<model::Diagnostic> diagnostics_;
};

}  // namespace tessan::ecosystems::env
