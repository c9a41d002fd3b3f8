// Single-byte codings (Latin-1, the Windows code pages, the ISO 8859
// family, KOI8, ...) decoded to UTF-8, for source files that declare one.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tessan::text {

namespace detail {
struct SingleByteTable {
  const char* name;
  char16_t upper[128];  ///< the code point of bytes 0x80..0xFF; 0 where undefined
};
struct SingleByteName {
  const char* name;
  size_t table;
};
extern const SingleByteTable kSingleByteTables[];
extern const size_t kSingleByteTableCount;
extern const SingleByteName kSingleByteNames[];  ///< sorted byte-wise
extern const size_t kSingleByteNameCount;
}  // namespace detail

using SingleByteCoding = detail::SingleByteTable;

/// The coding `name` names as Python's codec registry does (case and the
/// separators `-`, `_`, space and `.` aside: `Latin-1`, `windows_1252`,
/// `ISO-8859-15`), or null when it names no single-byte coding.
const SingleByteCoding* single_byte_coding(std::string_view name);

/// `bytes` decoded by `coding`, as UTF-8; a byte the coding leaves
/// undefined becomes U+FFFD.
std::string decode_single_byte(std::string_view bytes, const SingleByteCoding& coding);

/// The name as looked up: lower case, runs of other characters than ASCII
/// letters, digits and `.` as one `_`, none at either end.
std::string normalize_coding_name(std::string_view name);

}  // namespace tessan::text
