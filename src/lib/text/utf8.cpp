/*
 * Checks, decodes, encodes and repairs UTF-8 by one rule: sequence_length accepts exactly the
 * well-formed sequences, and validation, decoding and lossy repair all step through the text by
 * it. decode_at skips one byte of a malformed sequence, while lossy_utf8 skips its whole maximal
 * subpart. The trims decode scalar values and ask the Unicode property tables; count_chars and
 * ascii_iequals look at bytes alone.
 */
#include "lib/text/utf8.h"

#include <cstdint>
#include <cstring>

#include "lib/unicode/properties.h"

namespace tessan::text {

namespace {

// Length of the well-formed sequence starting at `pos`, or 0 when the bytes
// there do not start one (RFC 3629 table of well-formed byte sequences).
size_t sequence_length(std::string_view s, size_t pos) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char b0 = byte(pos);
  const size_t left = s.size() - pos;
  if (b0 < 0x80) return 1;
  auto cont = [&](size_t i, unsigned char lo = 0x80, unsigned char hi = 0xBF) {
    return i < s.size() && byte(i) >= lo && byte(i) <= hi;
  };
  if (b0 >= 0xC2 && b0 <= 0xDF) return left >= 2 && cont(pos + 1) ? 2 : 0;
  if (b0 >= 0xE0 && b0 <= 0xEF) {
    // After 0xE0 the second byte must be at least 0xA0, which rules out overlong three-byte forms;
    // after 0xED it must be at most 0x9F, which rules out the surrogates U+D800 to U+DFFF.
    const unsigned char lo = b0 == 0xE0 ? 0xA0 : 0x80;
    const unsigned char hi = b0 == 0xED ? 0x9F : 0xBF;
    return left >= 3 && cont(pos + 1, lo, hi) && cont(pos + 2) ? 3 : 0;
  }
  if (b0 >= 0xF0 && b0 <= 0xF4) {
    // After 0xF0 the second byte must be at least 0x90 against overlongs, and after 0xF4 at most
    // 0x8F, so the value stays within U+10FFFF.
    const unsigned char lo = b0 == 0xF0 ? 0x90 : 0x80;
    const unsigned char hi = b0 == 0xF4 ? 0x8F : 0xBF;
    return left >= 4 && cont(pos + 1, lo, hi) && cont(pos + 2) && cont(pos + 3) ? 4 : 0;
  }
  return 0;
}

// Length of the maximal prefix of an ill-formed sequence at `pos` (at least
// one byte), as the Unicode standard's "U+FFFD substitution of maximal
// subparts" practice counts it.
size_t maximal_subpart(std::string_view s, size_t pos) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char b0 = byte(pos);
  size_t need = 0;
  unsigned char lo = 0x80, hi = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) need = 1;
  else if (b0 >= 0xE0 && b0 <= 0xEF) { need = 2; if (b0 == 0xE0) lo = 0xA0; if (b0 == 0xED) hi = 0x9F; }
  else if (b0 >= 0xF0 && b0 <= 0xF4) { need = 3; if (b0 == 0xF0) lo = 0x90; if (b0 == 0xF4) hi = 0x8F; }
  else return 1;
  size_t n = 1;
  // Counts the lead byte and each following byte that could still continue a well-formed sequence:
  // E1 80 41 gives 2, and E0 80 gives 1 since E0 needs at least 0xA0 next.
  for (size_t k = 0; k < need && pos + n < s.size(); ++k) {
    const unsigned char b = byte(pos + n);
    if (k == 0 ? (b < lo || b > hi) : (b < 0x80 || b > 0xBF)) break;
    ++n;
  }
  return n;
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
  size_t pos = 0;
  while (pos < bytes.size()) {
    // Fast paths over ASCII: eight bytes at a time, then one.
    if (bytes.size() - pos >= 8) {
      uint64_t word;
      std::memcpy(&word, bytes.data() + pos, sizeof word);
      // No byte of the eight has its high bit set, so all eight are ASCII.
      if ((word & 0x8080808080808080ULL) == 0) {
        pos += 8;
        continue;
      }
    }
    if (static_cast<unsigned char>(bytes[pos]) < 0x80) {
      ++pos;
      continue;
    }
    const size_t n = sequence_length(bytes, pos);
    if (n == 0) return false;
    pos += n;
  }
  return true;
}

char32_t decode_at(std::string_view s, size_t& pos) {
  const size_t n = sequence_length(s, pos);
  const auto b = [&](size_t i) { return static_cast<char32_t>(static_cast<unsigned char>(s[pos + i])); };
  char32_t cp;
  switch (n) {
    case 1: cp = b(0); break;
    case 2: cp = ((b(0) & 0x1F) << 6) | (b(1) & 0x3F); break;
    case 3: cp = ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F); break;
    case 4: cp = ((b(0) & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) | (b(3) & 0x3F); break;
    // A truncated E2 82 at the end yields U+FFFD twice, once per byte, where lossy_utf8 writes it
    // once for both.
    default: ++pos; return 0xFFFD;
  }
  pos += n;
  return cp;
}

void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::string lossy_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  size_t pos = 0;
  while (pos < bytes.size()) {
    const size_t n = sequence_length(bytes, pos);
    if (n) {
      out.append(bytes.substr(pos, n));
      pos += n;
    } else {
      // One U+FFFD, in its UTF-8 bytes, stands for the whole maximal subpart, which is at least
      // one byte long, so the loop always advances.
      out += "\xEF\xBF\xBD";
      pos += maximal_subpart(bytes, pos);
    }
  }
  return out;
}

std::string_view trim_white_space_start(std::string_view text) {
  size_t pos = 0;
  while (pos < text.size()) {
    size_t next = pos;
    const char32_t cp = decode_at(text, next);
    if (!unicode::is_white_space(cp)) break;
    pos = next;
  }
  return text.substr(pos);
}

std::string_view trim_white_space_end(std::string_view text) {
  size_t end = text.size();
  while (end > 0) {
    // Backs up over at most three continuation bytes to the presumed lead byte of the last
    // character.
    size_t start = end - 1;
    while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80 && end - start < 4) --start;
    size_t p = start;
    const char32_t cp = decode_at(text, p);
    // The tail is trimmed only when one decode from `start` ends exactly at `end`. For U+3000 (E3
    // 80 80) at the end, `start` backs up to E3, the decode spans three bytes, and `end` moves to
    // E3.
    if (p != end || !unicode::is_white_space(cp)) break;
    end = start;
  }
  return text.substr(0, end);
}

std::string_view trim_white_space(std::string_view text) {
  return trim_white_space_end(trim_white_space_start(text));
}

std::string_view without_bom(std::string_view text) {
  static constexpr std::string_view kBom = "\xEF\xBB\xBF";
  return text.starts_with(kBom) ? text.substr(kBom.size()) : text;
}

size_t count_chars(std::string_view text) {
  size_t n = 0;
  for (char c : text) {
    // Each scalar value has exactly one byte outside the 10xxxxxx form, its lead byte, so counting
    // those bytes counts characters without decoding.
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  }
  return n;
}


bool ascii_iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  }
  return true;
}

}  // namespace tessan::text
