// PEP 263 coding declarations and the decoding of source bytes by them.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "lib/pysyntax/source_coding.h"
#include "lib/text/single_byte.h"

namespace tessan::pysyntax {
namespace {

// Each case pairs source bytes with the coding name declared_coding should find, or nothing. A
// UTF-8 BOM, CRLF line ends and leading blanks before the comment are accepted; a third line, text
// inside a string, and a declaration with no colon, no equals sign or no name are not.
TEST(SourceCoding, DeclarationOnTheFirstOrSecondLine) {
  struct Case {
    std::string bytes;
    std::optional<std::string> coding;
  };
  const Case cases[] = {
      {"# -*- coding: latin-1 -*-\nx = 1\n", "latin-1"},
      {"#!/usr/bin/python\n# vim: set fileencoding=cp1252 :\n", "cp1252"},
      {"\n# coding=koi8-r\n", "koi8-r"},
      {"\xef\xbb\xbf# coding: utf-8\n", "utf-8"},
      {"\r\n  \t# coding: latin-1\r\n", "latin-1"},
      // Only a comment or blank first line lets the second one declare.
      {"x = 1\n# coding: latin-1\n", std::nullopt},
      {"# one\n# two\n# coding: latin-1\n", std::nullopt},
      {"x = '# coding: latin-1'\n", std::nullopt},
      {"# coding latin-1\n", std::nullopt},
      {"# coding:\n", std::nullopt},
  };
  for (const Case& c : cases) {
    // The result is copied into an optional string so it compares with the expected value, and the
    // bytes are printed when they differ.
    const auto got = declared_coding(c.bytes);
    EXPECT_EQ(got ? std::optional<std::string>(std::string(*got)) : std::nullopt, c.coding) << c.bytes;
  }
}

TEST(SourceCoding, DecodesSingleByteCodingsAndReplacesInvalidUtf8) {
  // The Latin-1 byte 0xE9 comes out as its two-byte UTF-8 form, C3 A9; the declaration line itself
  // passes through unchanged.
  EXPECT_EQ(*decode_source("# coding: latin-1\ns = '\xe9'\n").text, "# coding: latin-1\ns = '\xc3\xa9'\n");
  // cp1252 has curly quotes where Latin-1 has control characters.
  EXPECT_EQ(*decode_source("# coding: windows-1252\n\x93q\x94").text,
            "# coding: windows-1252\n\xe2\x80\x9cq\xe2\x80\x9d");
  // A byte cp1252 leaves undefined is replaced, not dropped.
  EXPECT_EQ(*decode_source("# coding: cp1252\n\x81").text, "# coding: cp1252\n\xef\xbf\xbd");
  // A trailing "-unix" on the name still selects Latin-1.
  EXPECT_EQ(*decode_source("# coding: latin-1-unix\n\xe9").text, "# coding: latin-1-unix\n\xc3\xa9");
  // With no declaration the bytes are read as UTF-8, so the lone 0xE9 is invalid and becomes
  // U+FFFD, EF BF BD.
  EXPECT_EQ(*decode_source("s = '\xe9'\n").text, "s = '\xef\xbf\xbd'\n");
  EXPECT_EQ(*decode_source("# coding: utf8\n\xff").text, "# coding: utf8\n\xef\xbf\xbd");
}

// An unknown name, a multi-byte coding such as shift_jis, and a BOM followed by a Latin-1
// declaration all give no text and a non-empty problem.
TEST(SourceCoding, CodingsThatCannotBeDecodedGiveAProblem) {
  for (const char* bytes : {"# coding: shift_jis\nx = 1\n", "# coding: nonesuch\n", "\xef\xbb\xbf# coding: latin-1\n"}) {
    const DecodedSource decoded = decode_source(bytes);
    EXPECT_FALSE(decoded.text) << bytes;
    EXPECT_FALSE(decoded.problem.empty()) << bytes;
  }
}

// Lookup ignores case, treats '-' and '_' alike and knows aliases such as "l1" and "latin9";
// multi-byte codings, the empty name and names with trailing text are rejected.
TEST(SingleByteCoding, NamesAsPythonsRegistryTakesThem) {
  for (const char* name : {"latin-1", "Latin_1", "ISO-8859-1", "iso8859-1", "l1", "windows-1252", "CP1252",
                           "koi8-r", "iso-8859-15", "latin9", "cp866", "mac-roman"}) {
    EXPECT_NE(text::single_byte_coding(name), nullptr) << name;
  }
  for (const char* name : {"utf-8", "shift_jis", "gbk", "", "latin-1x"}) {
    EXPECT_EQ(text::single_byte_coding(name), nullptr) << name;
  }
}

}  // namespace
}  // namespace tessan::pysyntax
