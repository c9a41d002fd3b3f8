/*
 * Checks the UTF-8 helpers with hand-built byte strings and expected results: validation, decoding
 * and encoding round trips, lossy repair, white-space trimming, scalar counting and ASCII-only
 * case folding. Most tests loop over a table of cases and print the input through PrintToString on
 * failure, so raw bytes show up escaped. The encoder and lossy tests also assert is_valid_utf8 on
 * their output, so those tests only hold if the validity test holds too.
 */
#include "lib/text/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace tessan::text {
namespace {

// One input and whether is_valid_utf8 must accept it; std::string keeps embedded zero bytes that a
// plain char pointer would cut off.
struct ValidityCase {
  std::string bytes;
  bool valid;
};

// The cases cover each encoded length at its edges, overlong forms, the surrogate range, values
// past the last scalar, lone continuation bytes, truncation and a bad second byte; the final case
// passes an explicit length of 10 so the zero byte stays inside the string.
TEST(Utf8, ValidityFollowsTheWellFormedByteSequenceTable) {
  const ValidityCase cases[] = {
      {"", true},
      {"plain ascii\x7f", true},
      {"\xc3\xa9", true},                     // U+00E9
      {"\xe2\x82\xac", true},                 // U+20AC
      {"\xf0\x9f\x8e\x89", true},             // U+1F389
      {"\xf4\x8f\xbf\xbf", true},             // U+10FFFF
      {"\xed\x9f\xbf", true},                 // U+D7FF, below the surrogates
      {"\xee\x80\x80", true},                 // U+E000, above them
      {"\xc0\x80", false},                    // overlong NUL
      {"\xc1\xbf", false},                    // overlong
      {"\xe0\x80\x80", false},                // overlong three-byte
      {"\xe0\x9f\xbf", false},                // overlong three-byte, last
      {"\xf0\x8f\xbf\xbf", false},            // overlong four-byte
      {"\xed\xa0\x80", false},                // U+D800
      {"\xed\xbf\xbf", false},                // U+DFFF
      {"\xf4\x90\x80\x80", false},            // above U+10FFFF
      {"\xf5\x80\x80\x80", false},
      {"\xff", false},
      {"\x80", false},                        // lone continuation
      {"a\xc3", false},                       // truncated at the end
      {"\xe2\x82", false},
      {"\xf0\x9f\x8e", false},
      {"\xe2\x28\xa1", false},                // bad second byte
      {std::string("nul\0inside", 10), true},
  };
  for (const auto& c : cases) EXPECT_EQ(is_valid_utf8(c.bytes), c.valid) << ::testing::PrintToString(c.bytes);
}

// The code points sit on both sides of each length step (1 to 2, 2 to 3, 3 to 4 bytes) and of the
// surrogate gap, so every encoded length is tried at its first and last value.
TEST(Utf8, DecodeAndEncodeRoundTripAtEveryLengthBoundary) {
  for (char32_t cp : {0x0u, 0x7Fu, 0x80u, 0x7FFu, 0x800u, 0xD7FFu, 0xE000u, 0xFFFDu, 0xFFFFu, 0x10000u, 0x10FFFFu}) {
    std::string encoded;
    append_utf8(encoded, cp);
    EXPECT_TRUE(is_valid_utf8(encoded)) << static_cast<uint32_t>(cp);
    // decode_at moves pos past the character it reads, so after one character pos must equal the
    // encoded size, e.g. 3 for 0x800.
    size_t pos = 0;
    EXPECT_EQ(static_cast<uint32_t>(decode_at(encoded, pos)), static_cast<uint32_t>(cp));
    EXPECT_EQ(pos, encoded.size());
    EXPECT_EQ(count_chars(encoded), 1u);
  }
}

// Whatever the kind of fault, whether a stray byte, a truncated or surrogate sequence, an invalid
// lead byte or an overlong form, decode_at returns U+FFFD and steps exactly one byte, so a loop
// over decode_at resumes at the next byte.
TEST(Utf8, DecodeOfMalformedBytesGivesReplacementAndAdvancesOneByte) {
  for (std::string bad : {"\x80", "\xc3", "\xe2\x82", "\xed\xa0\x80", "\xf8\x88\x80\x80\x80", "\xc0\xaf"}) {
    size_t pos = 0;
    EXPECT_EQ(static_cast<uint32_t>(decode_at(bad, pos)), 0xFFFDu) << ::testing::PrintToString(bad);
    EXPECT_EQ(pos, 1u);
  }
}

struct LossyCase {
  std::string bytes;
  std::string expected;
};

TEST(Utf8, LossyReplacesEachMaximalSubpart) {
  // r is the UTF-8 encoding of U+FFFD; a truncated but otherwise valid prefix such as the three
  // bytes of a four-byte sequence becomes one r, while a sequence that fails on its second byte
  // becomes one r per byte.
  const std::string r = "\xef\xbf\xbd";
  const LossyCase cases[] = {
      {"", ""},
      {"caf\xc3\xa9", "caf\xc3\xa9"},
      // The Unicode standard's example of maximal subparts (chapter 3, U+FFFD substitution).
      {"\x61\xf1\x80\x80\xe1\x80\xc2\x62\x80\x63\x80\xbf\x64", "a" + r + r + r + "b" + r + "c" + r + r + "d"},
      {"\xc0\xaf", r + r},
      {"\xed\xa0\x80", r + r + r},
      {"\xf4\x90\x80\x80", r + r + r + r},
      {"\xe2\x82", r},
      {"\xf0\x9f\x8e", r},
      {"\xf0\x9f\x8e" "A", r + "A"},
      {"\xff\xfe", r + r},
      {"ok\xe2\x82\xac", "ok\xe2\x82\xac"},
  };
  for (const auto& c : cases) {
    const std::string got = lossy_utf8(c.bytes);
    EXPECT_EQ(got, c.expected) << ::testing::PrintToString(c.bytes);
    // The repaired output must itself validate, whatever the input.
    EXPECT_TRUE(is_valid_utf8(got));
  }
}

// One input and the expected results of trimming both ends, only the start and only the end.
struct TrimCase {
  std::string text;
  std::string both, start, end;
};

// Trimming decodes characters, so a lone continuation byte or a lead byte without its continuation
// stops it: "a\xc2\xc2\x85" loses the final two bytes, which form U+0085, but keeps the first
// \xc2.
TEST(Utf8, TrimRemovesUnicodeWhiteSpaceOnly) {
  const TrimCase cases[] = {
      {"", "", "", ""},
      {"  x  ", "x", "x  ", "  x"},
      {"\t\n\v\f\r x \r\n", "x", "x \r\n", "\t\n\v\f\r x"},
      {"\xc2\xa0x\xc2\xa0", "x", "x\xc2\xa0", "\xc2\xa0x"},                      // U+00A0
      {"\xe3\x80\x80x\xe2\x80\xa8", "x", "x\xe2\x80\xa8", "\xe3\x80\x80x"},      // U+3000, U+2028
      {"\xc2\x85x\xc2\x85", "x", "x\xc2\x85", "\xc2\x85x"},                      // U+0085
      {"\xe2\x80\x8bx\xe2\x80\x8b", "\xe2\x80\x8bx\xe2\x80\x8b", "\xe2\x80\x8bx\xe2\x80\x8b",
       "\xe2\x80\x8bx\xe2\x80\x8b"},                                             // U+200B is not White_Space
      {"\xef\xbb\xbfx", "\xef\xbb\xbfx", "\xef\xbb\xbfx", "\xef\xbb\xbfx"},      // nor is U+FEFF
      {" \xe2\x80\x83 ", "", "", ""},                                            // only white space
      {"a\x85", "a\x85", "a\x85", "a\x85"},                                      // stray continuation, not NEL
      {"a\xc2\xc2\x85", "a\xc2", "a\xc2\xc2\x85", "a\xc2"},
      {"a\x80\x80\x80\x80 ", "a\x80\x80\x80\x80", "a\x80\x80\x80\x80 ", "a\x80\x80\x80\x80"},
      {" \xff ", "\xff", "\xff ", " \xff"},
      {"x\xe1\x9a\x80", "x", "x\xe1\x9a\x80", "x"},                              // U+1680
  };
  for (const auto& c : cases) {
    const auto label = ::testing::PrintToString(c.text);
    EXPECT_EQ(trim_white_space(c.text), c.both) << label;
    EXPECT_EQ(trim_white_space_start(c.text), c.start) << label;
    EXPECT_EQ(trim_white_space_end(c.text), c.end) << label;
  }
}

// Counts decoded characters, not bytes: the third string is 13 bytes (3 + 2 + 1 + 3 + 4) but 7
// characters.
TEST(Utf8, CountCharsCountsScalarValues) {
  EXPECT_EQ(count_chars(""), 0u);
  EXPECT_EQ(count_chars("abc"), 3u);
  EXPECT_EQ(count_chars("caf\xc3\xa9 \xe2\x82\xac\xf0\x9f\x8e\x89"), 7u);
}

// Only 'A' to 'Z' change; '@' and '[' lie just outside that range and \xc3 is not ASCII. The last
// case fails because '[' and '{' differ by the same 0x20 as a case pair but are not letters.
TEST(Utf8, CaseFoldingIsAsciiOnly) {
  EXPECT_EQ(ascii_lower('A'), 'a');
  EXPECT_EQ(ascii_lower('Z'), 'z');
  EXPECT_EQ(ascii_lower('@'), '@');
  EXPECT_EQ(ascii_lower('['), '[');
  EXPECT_EQ(ascii_lower('\xc3'), '\xc3');
  EXPECT_TRUE(ascii_iequals("FastAPI", "fastapi"));
  EXPECT_TRUE(ascii_iequals("", ""));
  EXPECT_FALSE(ascii_iequals("fastapi", "fastap"));
  EXPECT_FALSE(ascii_iequals("\xc3\x89", "\xc3\xa9"));  // É and é differ
  EXPECT_FALSE(ascii_iequals("a[", "A{"));
}

}  // namespace
}  // namespace tessan::text
