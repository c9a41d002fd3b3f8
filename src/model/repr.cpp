/*
 * Builds the short text forms of ScanResult and Diagnostic, and the quoted literal used for a
 * diagnostic's message. quoted_literal decodes one code point at a time, escapes the six named
 * characters, then invisible and combining ones, and copies every other sequence byte for byte.
 */
#include "model/repr.h"

#include "lib/text/utf8.h"
#include "lib/unicode/properties.h"

namespace tessan::model {

namespace {

// Besides the control and format categories, a Zs space other than the ASCII one, such as a
// no-break space, is escaped, as is any combining mark, because it would be unseen or fuse with
// its neighbour.
bool needs_code_point_escape(char32_t cp) {
  using unicode::GeneralCategory;
  switch (unicode::general_category(cp)) {
    case GeneralCategory::Cc:
    case GeneralCategory::Cf:
    case GeneralCategory::Cs:
    case GeneralCategory::Co:
    case GeneralCategory::Cn:
    case GeneralCategory::Zl:
    case GeneralCategory::Zp:
      return true;
    case GeneralCategory::Zs:
      return cp != U' ';
    default:
      return unicode::is_grapheme_extend(cp);
  }
}

void append_code_point_escape(std::string& out, char32_t cp) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += "\\u{";
  int shift = 20;
  while (shift > 0 && ((cp >> shift) & 0xF) == 0) shift -= 4;
  for (; shift >= 0; shift -= 4) out += kHex[(cp >> shift) & 0xF];
  out += '}';
}

}  // namespace

std::string quoted_literal(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t start = pos;
    const char32_t cp = text::decode_at(text, pos);
    switch (cp) {
      case U'\\': out += "\\\\"; continue;
      case U'"': out += "\\\""; continue;
      case U'\t': out += "\\t"; continue;
      case U'\r': out += "\\r"; continue;
      case U'\n': out += "\\n"; continue;
      case U'\0': out += "\\0"; continue;
      default: break;
    }
    if (needs_code_point_escape(cp)) {
      append_code_point_escape(out, cp);
    } else if (cp == 0xFFFD && pos - start == 1 && static_cast<unsigned char>(text[start]) >= 0x80) {
      // A real U+FFFD spans three bytes, so a single high byte decoding to it was unreadable;
      // copying that byte would leave invalid UTF-8 in the literal.
      out += "\xEF\xBF\xBD";  // a malformed byte shows as the replacement character
    } else {
      out.append(text.substr(start, pos - start));
    }
  }
  out += '"';
  return out;
}

std::string scan_result_repr(const ScanResult& result) {
  return "ScanResult(applications=" + std::to_string(result.applications.size()) +
         ", diagnostics=" + std::to_string(result.diagnostics.size()) + ")";
}

std::string diagnostic_repr(const Diagnostic& d) {
  std::string out = "Diagnostic(" + d.code + " [" + d.severity + "] " + quoted_literal(d.message);
  if (d.path) out += " at " + *d.path;
  out += ')';
  return out;
}

}  // namespace tessan::model
