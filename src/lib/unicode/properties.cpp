/*
 * Answers property queries by binary search over generated tables of sorted, non-overlapping,
 * inclusive ranges. A code point in no range lacks the property, and its general category is Cn.
 */
#include "lib/unicode/properties.h"

#include <algorithm>

#include "lib/unicode/tables.h"

namespace tessan::unicode {

namespace {

// The range holding `cp`, or nullptr: binary search over sorted ranges.
template <class R>
const R* find(const R* ranges, size_t count, char32_t cp) {
  const R* end = ranges + count;
  // Finds the first range that starts after `cp` and steps back one. With ranges 09-0D and 20-20,
  // 0x0B falls in 09-0D, while 0x10 also steps back to 09-0D but lies past its last.
  const R* it = std::upper_bound(ranges, end, cp, [](char32_t c, const R& r) { return c < r.first; });
  if (it == ranges) return nullptr;
  --it;
  return cp <= it->last ? it : nullptr;
}

bool in(const tables::Range* ranges, size_t count, char32_t cp) { return find(ranges, count, cp) != nullptr; }

}  // namespace

std::string_view version() { return tables::kVersion; }

GeneralCategory general_category(char32_t cp) {
  const auto* r = find(tables::kCategories, tables::kCategoryCount, cp);
  return r ? r->category : GeneralCategory::Cn;
}

bool is_grapheme_extend(char32_t cp) { return in(tables::kGraphemeExtend, tables::kGraphemeExtendCount, cp); }

bool is_white_space(char32_t cp) {
  if (cp < 0x80) return cp == ' ' || (cp >= 0x09 && cp <= 0x0D);
  return in(tables::kWhiteSpace, tables::kWhiteSpaceCount, cp);
}

bool is_xid_start(char32_t cp) { return in(tables::kXidStart, tables::kXidStartCount, cp); }

bool is_xid_continue(char32_t cp) { return in(tables::kXidContinue, tables::kXidContinueCount, cp); }

}  // namespace tessan::unicode
