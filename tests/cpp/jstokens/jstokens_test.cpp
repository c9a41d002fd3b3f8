/*
 * Checks the JavaScript tokenizer by spelling each token as a kind letter, a colon and its source
 * text, then comparing whole token lists against tables of cases. spelled also checks that every
 * token's range lies inside the source. The tables cover splitting, the choice between regexp and
 * division, template nesting, recovery from unterminated literals, the newline flag, huge input,
 * and plain_string_value's extraction of literal text.
 */
#include "lib/jstokens/jstokens.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tessan::jstokens {
namespace {

/// Each token as a letter for its kind and its text: "i:process".
std::vector<std::string> spelled(std::string_view text) {
  std::vector<std::string> out;
  for (const Token& t : tokenize(text)) {
    EXPECT_LE(t.begin, t.end);
    EXPECT_LE(t.end, text.size());
    // The array is indexed by the integer value of Kind, so its letters must follow the enum's
    // declaration order, one per kind.
    static constexpr char kLetters[] = "i#pnsfhmtre";
    out.push_back(std::string(1, kLetters[static_cast<int>(t.kind)]) + ":" +
                  std::string(text.substr(t.begin, t.end - t.begin)));
  }
  return out;
}

struct Case {
  std::string_view source;
  std::vector<std::string> tokens;
};

TEST(Tokenize, SplitsSourceAsTheLexicalGrammarDoes) {
  // In "a?.5:b", a `?.` followed by a digit is a conditional `?` and then a number. In "0x1E-2"
  // the E is a hex digit, so "-2" is a separate minus and number, unlike the exponent in "1e-5".
  const Case cases[] = {
      {"process.env.X", {"i:process", "p:.", "i:env", "p:.", "i:X"}},
      {"a?.b ?? c", {"i:a", "p:?.", "i:b", "p:??", "i:c"}},
      {"a?.5:b", {"i:a", "p:?", "n:.5", "p::", "i:b"}},
      {"x = 'it''s' + \"q\\\"\"", {"i:x", "p:=", "s:'it'", "s:'s'", "p:+", "s:\"q\\\"\""}},
      {"// process.env.A\n/* process.env.B */ c", {"i:c"}},
      {"#!/usr/bin/env node\nrun()", {"i:run", "p:(", "p:)"}},
      {"1e-5 + 0x1E-2 + 1_000n", {"n:1e-5", "p:+", "n:0x1E", "p:-", "n:2", "p:+", "n:1_000n"}},
      {"#priv in obj", {"#:#priv", "i:in", "i:obj"}},
      {"const {A, ...r} = o", {"i:const", "p:{", "i:A", "p:,", "p:...", "i:r", "p:}", "p:=", "i:o"}},
      {"a >>>= b => c", {"i:a", "p:>>>=", "i:b", "p:=>", "i:c"}},
      // A no-break space and a stray byte-order mark between tokens are
      // blanks; other bytes above ASCII, even their first bytes, and those
      // within an identifier, are identifier characters.
      {";\xC2\xA0" "b;\xEF\xBB\xBF" "c", {"p:;", "i:b", "p:;", "i:c"}},
      {"\xC2\xA0\xC2\xA0", {}},
      {"\xC2" "x \xEF\xBB", {"i:\xC2x", "i:\xEF\xBB"}},
      {"a\xC2\xA0", {"i:a\xC2\xA0"}},
  };
  for (const auto& c : cases) EXPECT_EQ(spelled(c.source), c.tokens) << c.source;
}

// After an identifier, `)` or `]`, a slash divides. After an operator, `(`, or a keyword such as
// return or typeof, it opens a regexp, so the quotes inside "/'/" and "/\"/" never start strings.
TEST(Tokenize, TheTokenBeforeASlashDecidesBetweenRegexpAndDivision) {
  const Case cases[] = {
      {"a / b / c", {"i:a", "p:/", "i:b", "p:/", "i:c"}},
      {"x = /a\\/b[/]c/gi.test(s)", {"i:x", "p:=", "r:/a\\/b[/]c/gi", "p:.", "i:test", "p:(", "i:s", "p:)"}},
      {"return /'/", {"i:return", "r:/'/"}},
      {"f(a) / 2", {"i:f", "p:(", "i:a", "p:)", "p:/", "n:2"}},
      {"x[0] /= 2", {"i:x", "p:[", "n:0", "p:]", "p:/=", "n:2"}},
      {"(/\"/)", {"p:(", "r:/\"/", "p:)"}},
      {"typeof /x/", {"i:typeof", "r:/x/"}},
  };
  for (const auto& c : cases) EXPECT_EQ(spelled(c.source), c.tokens) << c.source;
}

TEST(Tokenize, TemplatesNestThroughTheirSubstitutions) {
  // A brace opened inside a substitution is matched before the template resumes. So the `}`
  // closing the object literal stays punctuation, and only the brace matching `${` continues the
  // template. An escaped `\${` is plain template text.
  const Case cases[] = {
      {"`a${b}c`", {"h:`a${", "i:b", "t:}c`"}},
      {"`${ {k: 1}.k }`", {"h:`${", "p:{", "i:k", "p::", "n:1", "p:}", "p:.", "i:k", "t:}`"}},
      {"`a${`b${c}d`}e${f}g`", {"h:`a${", "h:`b${", "i:c", "t:}d`", "m:}e${", "i:f", "t:}g`"}},
      {"`process.env.X` + y", {"f:`process.env.X`", "p:+", "i:y"}},
      {"`\\${x}`", {"f:`\\${x}`"}},
  };
  for (const auto& c : cases) EXPECT_EQ(spelled(c.source), c.tokens) << c.source;
}

TEST(Tokenize, UnterminatedLiteralsEndAsErrorsAndTokenizingGoesOn) {
  // A quote or regexp still open at a line break ends as an error there, and the next line
  // tokenizes normally. A template runs on until the end of input, and one left inside `${` leaves
  // just its head. A stray control byte is a one-byte error.
  const Case cases[] = {
      {"a = 'open\nb", {"i:a", "p:=", "e:'open", "i:b"}},
      {"x = /open\ny", {"i:x", "p:=", "e:/open", "i:y"}},
      {"`never closed ${a", {"h:`never closed ${", "i:a"}},
      {"`never closed", {"e:`never closed"}},
      {"a \x01 b", {"i:a", "e:\x01", "i:b"}},
  };
  for (const auto& c : cases) EXPECT_EQ(spelled(c.source), c.tokens) << c.source;
}

TEST(Tokenize, MarksTokensThatStartANewLine) {
  // The newline inside the block comment counts, so c is marked even though no newline sits right
  // before it. d follows c on the same line.
  const auto tokens = tokenize("a\nb /* x\n */ c d");
  ASSERT_EQ(tokens.size(), 4u);
  EXPECT_FALSE(tokens[0].newline_before);
  EXPECT_TRUE(tokens[1].newline_before);
  EXPECT_TRUE(tokens[2].newline_before);
  EXPECT_FALSE(tokens[3].newline_before);
}

TEST(Tokenize, DeepTemplateNestingAndOneLongLiteralStayLinear) {
  std::string nested;
  for (int i = 0; i < 10000; ++i) nested += "`${";
  for (int i = 0; i < 10000; ++i) nested += "}`";
  const auto tokens = tokenize(nested);
  // Each "`${" is one head and each "}`" one tail, so 10000 of each give 20000 tokens.
  ASSERT_EQ(tokens.size(), 20000u);
  EXPECT_EQ(tokens.front().kind, Kind::template_head);
  EXPECT_EQ(tokens.back().kind, Kind::template_tail);

  const std::string open = "`" + std::string(1 << 20, 'x');
  const auto one = tokenize(open);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0].kind, Kind::error);
  // An unclosed template a megabyte long comes back as a single error token reaching the end of
  // input.
  EXPECT_EQ(one[0].end, open.size());
}

TEST(PlainStringValue, GivesTheTextOfLiteralsWithoutEscapesOrSubstitutions) {
  struct Row {
    std::string_view token;
    bool ok;
    std::string_view value;
  };
  // Only a literal with no escape and no substitution gives true, with value set to the text
  // between the quotes. A lone quote, an unterminated literal or an identifier gives false.
  const Row rows[] = {
      {"\"API_URL\"", true, "API_URL"}, {"'A'", true, "A"},    {"`A`", true, "A"},     {"`A${b}`", false, ""},
      {"'a\\nb'", false, ""},           {"'open", false, ""},  {"\"", false, ""},      {"x", false, ""},
  };
  for (const auto& r : rows) {
    std::string_view value;
    EXPECT_EQ(plain_string_value(r.token, value), r.ok) << r.token;
    if (r.ok) {
      EXPECT_EQ(value, r.value);
    }
  }
}

}  // namespace
}  // namespace tessan::jstokens
