/*
 * Finds a PEP 263 coding declaration in the first two lines of a Python file and turns the bytes
 * into UTF-8 text, or into a message explaining why they were refused. declared_coding skips a
 * byte-order mark and checks line one. It checks line two only when line one is blank or a
 * comment, passing each line through coding_of_line. decode_source then chooses a path: no
 * declaration or a UTF-8 spelling is validated and repaired by utf8_text; a known single-byte
 * coding without a byte-order mark is converted through the text library; any other coding gets no
 * text and a message.
 */
#include "lib/pysyntax/source_coding.h"

#include "lib/text/single_byte.h"
#include "lib/text/utf8.h"

namespace tessan::pysyntax {

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

bool is_coding_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
         c == '.';
}

/// The line starting at `begin` without its end of line; `next` is set to
/// the start of the following line.
std::string_view line_at(std::string_view bytes, size_t begin, size_t& next) {
  size_t end = begin;
  while (end < bytes.size() && bytes[end] != '\n' && bytes[end] != '\r') ++end;
  next = end;
  // A line ends at `\n`, `\r` or `\r\n`. The second test skips a `\n` only when it is the end
  // itself or directly follows the `\r` just skipped. So `a\r\nb` has next = 3, while `\n\n` is
  // two lines.
  if (next < bytes.size() && bytes[next] == '\r') ++next;
  if (next < bytes.size() && bytes[next] == '\n' && (next == end || bytes[next - 1] == '\r')) ++next;
  return bytes.substr(begin, end - begin);
}

/// The part of `line` after its leading blanks (space, tab, form feed).
std::string_view after_blanks(std::string_view line) {
  size_t i = 0;
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\f')) ++i;
  return line.substr(i);
}

std::optional<std::string_view> coding_of_line(std::string_view line) {
  line = after_blanks(line);
  if (line.empty() || line.front() != '#') return std::nullopt;
  // Every occurrence of `coding` is tried. So `# -*- encoding: latin-1 -*-` matches, and an
  // earlier `coding` without `:` or `=` after it is passed over.
  for (size_t at = line.find("coding"); at != std::string_view::npos; at = line.find("coding", at + 1)) {
    size_t i = at + 6;
    if (i >= line.size() || (line[i] != ':' && line[i] != '=')) continue;
    ++i;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    const size_t start = i;
    while (i < line.size() && is_coding_char(line[i])) ++i;
    // An empty name, as in `coding: `, does not count, and the search goes on.
    if (i > start) return line.substr(start, i - start);
  }
  return std::nullopt;
}

/// Python's own spellings of UTF-8 (its tokenizer and codec aliases).
bool is_utf8_name(std::string_view name) {
  const std::string normal = text::normalize_coding_name(name);
  return normal == "utf_8" || normal == "utf8" || normal == "u8" || normal == "utf" || normal == "cp65001" ||
         normal == "utf8_ucs2" || normal == "utf8_ucs4" || normal == "utf_8_sig" || normal.starts_with("utf_8_");
}

/// The single-byte coding of a declaration, with the spellings Python's
/// tokenizer itself folds to Latin-1 (`latin-1-unix`, `iso-8859-1-dos`).
const text::SingleByteCoding* single_byte_of(std::string_view name) {
  if (const auto* coding = text::single_byte_coding(name)) return coding;
  const std::string normal = text::normalize_coding_name(name);
  for (std::string_view prefix : {"latin_1_", "iso_8859_1_", "iso_latin_1_"}) {
    if (normal.starts_with(prefix)) return text::single_byte_coding("latin_1");
  }
  return nullptr;
}

std::string utf8_text(std::string_view bytes) {
  // Valid bytes are copied unchanged; otherwise each invalid sequence is replaced.
  return text::is_valid_utf8(bytes) ? std::string(bytes) : text::lossy_utf8(bytes);
}

}  // namespace

std::optional<std::string_view> declared_coding(std::string_view bytes) {
  // The mark is dropped only for the search. decode_source still converts the original bytes, mark
  // included.
  if (bytes.starts_with(kBom)) bytes.remove_prefix(kBom.size());
  size_t next = 0;
  const std::string_view first = line_at(bytes, 0, next);
  if (auto coding = coding_of_line(first)) return coding;
  const std::string_view rest = after_blanks(first);
  // Line two is read only when line one is blank or a comment, so `import x` on line one ends the
  // search.
  if (!rest.empty() && rest.front() != '#') return std::nullopt;
  if (next >= bytes.size()) return std::nullopt;
  size_t after = 0;
  return coding_of_line(line_at(bytes, next, after));
}

DecodedSource decode_source(std::string_view bytes) {
  const auto coding = declared_coding(bytes);
  const bool bom = bytes.starts_with(kBom);
  if (!coding || is_utf8_name(*coding)) return {utf8_text(bytes), {}};
  // A byte-order mark together with a single-byte declaration is refused, not decoded.
  if (!bom) {
    if (const auto* single = single_byte_of(*coding)) return {text::decode_single_byte(bytes, *single), {}};
  }
  // At most 64 bytes of the declared name, made valid UTF-8, go into the message.
  const std::string shown = text::lossy_utf8(coding->substr(0, 64));
  if (bom) return {std::nullopt, "source starts with a UTF-8 byte-order mark but declares coding `" + shown + "`"};
  return {std::nullopt, "source coding `" + shown + "` is not supported, so the file was not analysed"};
}

}  // namespace tessan::pysyntax
