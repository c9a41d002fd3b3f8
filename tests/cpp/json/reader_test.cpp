// The JSON reader's values and its behaviour on large or hostile input. The
// error phrases and positions are checked against the oracle table in
// tests/python/test_json_reader.py.
#include <gtest/gtest.h>

#include <string>

#include "lib/json/json.h"

namespace tessan::json {
namespace {

// Keys compare as bytes, so "B" (0x42) sorts before "a" (0x61). The later "a" and "b" replace the
// earlier ones, which leaves three members. find on an array returns null rather than looking
// inside it.
TEST(JsonValue, RepeatedKeysKeepTheLastAndMembersAreSortedByBytes) {
  const ParseResult r = parse(R"({"b": 1, "a": {"x": null}, "B": 2, "b": "last", "a": [true]})");
  ASSERT_TRUE(r.ok());
  const std::vector<Value::Member>& m = r.value.members();
  ASSERT_EQ(m.size(), 3u);
  EXPECT_EQ(m[0].key, "B");
  EXPECT_EQ(m[1].key, "a");
  EXPECT_EQ(m[2].key, "b");
  EXPECT_TRUE(m[1].value.is_array());
  ASSERT_NE(r.value.find("b"), nullptr);
  EXPECT_EQ(r.value.find("b")->text(), "last");
  EXPECT_EQ(r.value.find("c"), nullptr);
  EXPECT_EQ(r.value.find("a")->find("x"), nullptr);  // not an object
}

TEST(JsonValue, KindsAndDecodedTexts) {
  const ParseResult r = parse(R"([null, false, -1.5e3, "a\"\\\/\b\f\n\r\t\u00e9\ud83d\ude00\u0000z", {}])");
  ASSERT_TRUE(r.ok());
  const std::vector<Value>& items = r.value.items();
  ASSERT_EQ(items.size(), 5u);
  EXPECT_TRUE(items[0].is_null());
  EXPECT_TRUE(items[1].is_bool());
  EXPECT_FALSE(items[1].as_bool());
  EXPECT_TRUE(items[2].is_number());
  EXPECT_EQ(items[2].text(), "-1.5e3");
  // The length is passed explicitly because the decoded text holds a NUL byte, where the plain
  // const char* constructor would stop. 17 counts a and the eight one-byte escapes (9), two bytes
  // for é, four for the surrogate pair, then the NUL and z.
  EXPECT_EQ(items[3].text(), std::string("a\"\\/\b\f\n\r\t\xC3\xA9\xF0\x9F\x98\x80\0z", 17));
  EXPECT_TRUE(items[4].is_object());
}

TEST(JsonReader, ErrorLeavesANullValueAndDescribesThePosition) {
  const ParseResult r = parse("{\n  \"a\": [1, 2,]\n}");
  ASSERT_FALSE(r.ok());
  EXPECT_TRUE(r.value.is_null());
  // Columns count from one. On the second line the two spaces, "a", the colon, the space and "[1,
  // 2," fill columns 1 to 13, so the `]` after the trailing comma sits at column 14.
  EXPECT_EQ(r.error->describe(), "trailing comma at line 2 column 14");
}

TEST(JsonReader, NestingBoundIsExactAndDeepInputFailsFast) {
  auto nested = [](size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  // One level below kMaxDepth parses and exactly kMaxDepth fails, so the bound is exclusive.
  EXPECT_TRUE(parse(nested(kMaxDepth - 1)).ok());
  const ParseResult too_deep = parse(nested(kMaxDepth));
  ASSERT_FALSE(too_deep.ok());
  EXPECT_EQ(too_deep.error->describe(), "recursion limit exceeded at line 1 column 128");
  // A megabyte of openers stops at the bound instead of exhausting the stack.
  EXPECT_EQ(parse(std::string(1 << 20, '[')).error->code, ErrorCode::recursion_limit_exceeded);
}

TEST(JsonReader, LargeStringsAndNumbers) {
  // 2 << 20 is 2,097,152 bytes of string content.
  const std::string big(2 << 20, 'x');
  const ParseResult r = parse("{\"k\": \"" + big + "\"}");
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.value.find("k")->text(), big);

  std::string escapes;
  for (int i = 0; i < (1 << 18); ++i) escapes += "\\u00e9";
  const ParseResult e = parse("\"" + escapes + "\"");
  ASSERT_TRUE(e.ok());
  EXPECT_EQ(e.value.text().size(), size_t{2} << 18);

  // A hundred thousand integer digits overflow a double and fail. A long fraction only loses
  // precision, and a huge negative exponent only underflows, so both parse. A huge positive
  // exponent gives number_out_of_range.
  EXPECT_TRUE(parse(std::string(100000, '1')).error.has_value());  // beyond double range
  EXPECT_TRUE(parse("0." + std::string(100000, '1')).ok());
  EXPECT_TRUE(parse("1e-" + std::string(100000, '9')).ok());
  EXPECT_EQ(parse("1e" + std::string(100000, '9')).error->code, ErrorCode::number_out_of_range);
}

TEST(JsonReader, UnterminatedLargeStringReportsItsEnd) {
  const ParseResult r = parse("\"" + std::string(2 << 20, 'y'));
  ASSERT_FALSE(r.ok());
  // The opening quote is column 1 and the 2 << 20 bytes of y fill columns 2 through (2 << 20) + 1,
  // so the error points at the last byte read.
  EXPECT_EQ(r.error->describe(), "EOF while parsing a string at line 1 column " + std::to_string((2 << 20) + 1));
}

}  // namespace
}  // namespace tessan::json
