// Placeholder until the generated tables land.
#include "lib/unicode/properties.h"

namespace tessan::unicode {

std::string_view version() { return "0"; }
GeneralCategory general_category(char32_t cp) { return cp < 0x20 ? GeneralCategory::Cc : GeneralCategory::Lo; }
bool is_grapheme_extend(char32_t) { return false; }
bool is_white_space(char32_t cp) { return cp == ' ' || (cp >= 9 && cp <= 13) || cp == 0x85 || cp == 0xA0; }
bool is_xid_start(char32_t cp) { return (cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z') || cp == '_' || cp > 0x7f; }
bool is_xid_continue(char32_t cp) { return is_xid_start(cp) || (cp >= '0' && cp <= '9'); }

}  // namespace tessan::unicode
