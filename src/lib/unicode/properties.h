// Unicode character properties, from tables generated out of the Unicode
// Character Database by tools/gen_unicode_tables.py (never edited by hand).
#pragma once

#include <cstdint>
#include <string_view>

namespace tessan::unicode {

/// The Unicode version the tables were generated from.
std::string_view version();

enum class GeneralCategory : uint8_t {
  Lu, Ll, Lt, Lm, Lo, Mn, Mc, Me, Nd, Nl, No, Pc, Pd, Ps, Pe, Pi, Pf, Po,
  Sm, Sc, Sk, So, Zs, Zl, Zp, Cc, Cf, Cs, Co, Cn,
};

GeneralCategory general_category(char32_t cp);
bool is_grapheme_extend(char32_t cp);
bool is_white_space(char32_t cp);
bool is_xid_start(char32_t cp);
bool is_xid_continue(char32_t cp);

}  // namespace tessan::unicode
