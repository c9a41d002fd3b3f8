/*
 * Turns a file's bytes from the set into text: a Python module through its declared coding, any
 * other script by replacing invalid UTF-8.
 */
#include "fileset/source_text.h"

#include "lib/pysyntax/source_coding.h"
#include "lib/text/utf8.h"

namespace tessan::fileset {

std::optional<std::string> read_python_source(const FileSet& files, std::string_view path) {
  auto bytes = files.read_bytes(path);
  if (!bytes) return std::nullopt;
  // Valid UTF-8 with no coding declaration is returned without decoding; a declared coding always
  // goes through the decoder, since it may read the same bytes differently.
  if (text::is_valid_utf8(*bytes) && !pysyntax::declared_coding(*bytes)) return bytes;
  auto decoded = pysyntax::decode_source(*bytes);
  // A failed decode is noted on the set, with the decoder's problem, before nothing is returned.
  if (!decoded.text) files.note_unusable(std::string(path), std::move(decoded.problem));
  return std::move(decoded.text);
}

std::optional<std::string> read_script_source(const FileSet& files, std::string_view path) {
  auto bytes = files.read_bytes(path);
  // A missing file and valid UTF-8 both pass through unchanged.
  if (!bytes || text::is_valid_utf8(*bytes)) return bytes;
  return text::lossy_utf8(*bytes);
}

}  // namespace tessan::fileset
