// The text of a Python source file's bytes, decoded as the interpreter
// decodes it before tokenizing (PEP 263), so that a module that declares
// Latin-1 or cp1252 is read, not dropped.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tessan::pysyntax {

/// The coding a PEP 263 declaration names: a comment matching
/// `coding[:=]\s*([-\w.]+)` on the first line, or on the second when the
/// first is blank or a comment. Nothing without one.
std::optional<std::string_view> declared_coding(std::string_view bytes);

struct DecodedSource {
  std::optional<std::string> text;  ///< UTF-8
  std::string problem;              ///< why there is no text
};

/// UTF-8 when the file starts with its byte-order mark or declares UTF-8 or
/// nothing, each invalid sequence replaced by U+FFFD (the searches go on
/// where the interpreter would stop); a declared single-byte coding is
/// decoded to UTF-8. Any other coding (multi-byte ones such as Shift JIS,
/// whose second bytes may look like quotes, or a byte-order mark that
/// contradicts the declaration) gives no text and the problem.
DecodedSource decode_source(std::string_view bytes);

}  // namespace tessan::pysyntax
