// The generated property tables (tables.cpp): sorted, non-overlapping,
// inclusive code point ranges.
#pragma once

#include <cstddef>
#include <string_view>

#include "lib/unicode/properties.h"

namespace tessan::unicode::tables {

// Both ends are included: 0x09 to 0x0D covers five code points.
struct Range {
  char32_t first;
  char32_t last;
};

// general_category reports Cn for code points no range covers.
struct CategoryRange {
  char32_t first;
  char32_t last;
  GeneralCategory category;
};

extern const std::string_view kVersion;
extern const CategoryRange kCategories[];
// Each count gives the number of entries in the array declared just above it, the bound of that
// array's binary search.
extern const size_t kCategoryCount;
extern const Range kGraphemeExtend[];
extern const size_t kGraphemeExtendCount;
extern const Range kWhiteSpace[];
extern const size_t kWhiteSpaceCount;
extern const Range kXidStart[];
extern const size_t kXidStartCount;
extern const Range kXidContinue[];
extern const size_t kXidContinueCount;

}  // namespace tessan::unicode::tables
