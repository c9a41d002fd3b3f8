/*
 * Looks up single-byte codings by name and decodes text through them. A name is normalized, found
 * by binary search over the byte-wise sorted name list, and the table it points at maps each byte
 * from 0x80 up to a code point written out as UTF-8.
 */
#include "lib/text/single_byte.h"

#include <algorithm>
#include <cstring>

#include "lib/text/utf8.h"

namespace tessan::text {

std::string normalize_coding_name(std::string_view name) {
  std::string out;
  bool gap = false;
  for (char c : name) {
    const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.';
    if (!keep) {
      gap = true;
      continue;
    }
    // An underscore is written only when a kept character follows a gap, so separators at either
    // end vanish: "  ISO--8859 15 " gives "iso_8859_15".
    if (gap && !out.empty()) out += '_';
    gap = false;
    out += ascii_lower(c);
  }
  return out;
}

const SingleByteCoding* single_byte_coding(std::string_view name) {
  // Python's registry tries the name as it is, then with `.` as `_`.
  std::string key = normalize_coding_name(name);
  for (int attempt = 0; attempt < 2; ++attempt) {
    const auto* begin = detail::kSingleByteNames;
    const auto* end = begin + detail::kSingleByteNameCount;
    const auto* it = std::lower_bound(begin, end, key, [](const detail::SingleByteName& entry, const std::string& k) {
      return std::string_view(entry.name) < k;
    });
    if (it != end && it->name == key) return &detail::kSingleByteTables[it->table];
    // After a miss the dots become underscores for the second lookup; a name without dots is
    // simply looked up twice.
    std::replace(key.begin(), key.end(), '.', '_');
  }
  return nullptr;
}

std::string decode_single_byte(std::string_view bytes, const SingleByteCoding& coding) {
  std::string out;
  out.reserve(bytes.size());
  for (unsigned char c : bytes) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      const char16_t cp = coding.upper[c - 0x80];
      append_utf8(out, cp ? static_cast<char32_t>(cp) : U'\uFFFD');
    }
  }
  return out;
}

}  // namespace tessan::text
