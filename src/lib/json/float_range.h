// Range check of a decimal number given as significand and power of ten.
#pragma once

#include <cstdint>

namespace tessan::json {

/// Whether significand × 10^exponent stays finite when computed in double
/// precision by scaling with exact powers of ten (at most 1e308 per step).
/// Tiny magnitudes round to zero and are in range.
bool fits_double(uint64_t significand, int32_t exponent);

}  // namespace tessan::json
