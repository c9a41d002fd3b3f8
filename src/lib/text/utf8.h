// UTF-8 helpers shared by every engine and the domain code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tessan::text {

/// Whether `bytes` is well-formed UTF-8 (no surrogates, no overlongs).
bool is_valid_utf8(std::string_view bytes);

/// Decodes the scalar value at `pos` of valid UTF-8 and advances `pos`.
/// On malformed input returns U+FFFD and advances by one byte.
char32_t decode_at(std::string_view text, size_t& pos);

/// Appends `cp` encoded as UTF-8.
void append_utf8(std::string& out, char32_t cp);

/// `bytes` with every maximal invalid sequence replaced by U+FFFD.
std::string lossy_utf8(std::string_view bytes);

/// `text` without Unicode White_Space at either end.
std::string_view trim_white_space(std::string_view text);
std::string_view trim_white_space_start(std::string_view text);
std::string_view trim_white_space_end(std::string_view text);

/// `text` without one leading UTF-8 byte-order mark (EF BB BF), if any.
std::string_view without_bom(std::string_view text);

/// Number of scalar values in valid UTF-8 `text`.
size_t count_chars(std::string_view text);

/// ASCII-only case folding and comparison.
inline char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
bool ascii_iequals(std::string_view a, std::string_view b);

}  // namespace tessan::text
