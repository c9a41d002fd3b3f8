/*
 * Tests WordSearch, which is built from a list of words and whose occurring() returns a mask with
 * bit i set when word i occurs as a contiguous byte run in the text. Hand-picked cases probe the
 * text edges, false starts, overlapping prefixes, words that share a start, and non-ASCII and zero
 * bytes. A final test compares every slice of a sample text against string_view::find.
 */
#include "lib/text/word_search.h"

#include <gtest/gtest.h>

#include <string>

namespace tessan::text {
namespace {

// Expected mask from word indices, e.g. bits({0, 2}) is 0b101, which is 5.
uint64_t bits(std::initializer_list<size_t> indices) {
  uint64_t out = 0;
  for (size_t i : indices) out |= uint64_t{1} << i;
  return out;
}

TEST(WordSearch, FindsEachWordWhereverItStands) {
  const WordSearch search({"environ", "getenv", "class"});
  struct Case {
    std::string text;
    uint64_t expected;
  };
  // Matching is by bytes and case-sensitive; "eenvironn" and "envenviron" check that a partial
  // match restarts correctly rather than skipping past the true start.
  const Case cases[] = {
      {"", 0},
      {"e", 0},                               // shorter than every word
      {"environ", bits({0})},                 // the whole text
      {"environ.get('X')", bits({0})},        // at the very start
      {"x = os.getenv", bits({1})},           // at the very end
      {"x = os.getenv('A') + environ['B']\nclass C: pass", bits({0, 1, 2})},
      {"enviro", 0},                          // cut off by the end of the text
      {"eenvironn", bits({0})},               // after a false start of the same byte
      {"envenviron", bits({0})},              // overlapping prefix
      {"getgetenv", bits({1})},
      {"clas class", bits({2})},
      {"ENVIRON Class", 0},                   // bytes, not letters: case counts
  };
  for (const Case& c : cases) EXPECT_EQ(search.occurring(c.text), c.expected) << c.text;
}

TEST(WordSearch, WordsSharingTheirStartAreToldApart) {
  // "env" is a prefix of both other words, so finding either longer word also sets bit 0:
  // "environ" gives bits 0 and 1.
  const WordSearch search({"env", "environ", "envDir"});
  EXPECT_EQ(search.occurring("process.env.X"), bits({0}));
  EXPECT_EQ(search.occurring("environ"), bits({0, 1}));
  EXPECT_EQ(search.occurring("envDir: 'x'"), bits({0, 2}));
  EXPECT_EQ(search.occurring("en"), 0u);
}

TEST(WordSearch, BytesBeyondAsciiAndNulAreOrdinary) {
  std::string text("caf\xc3\xa9", 5);
  text += '\0';
  text += "\xff\xfe";
  // The empty word at index 4 is never reported, not even for the empty text; has(mask, 3) reads
  // the bit for "x".
  const WordSearch search({"\xc3\xa9", std::string_view("\0\xff", 2), "\xfe", "x", ""});
  EXPECT_EQ(search.occurring(text), bits({0, 1, 2}));
  EXPECT_TRUE(WordSearch::has(search.occurring("xyz"), 3));
  EXPECT_EQ(search.occurring(""), 0u);
}

TEST(WordSearch, AgreesWithFindOnEveryCutOfAText) {
  const std::string text = "import os\nfrom decouple import config\nDEBUG = os.getenv('DEBUG')\n";
  const std::string_view words[] = {"environ", "getenv", "decouple", "os.", "G')\n", "import"};
  const WordSearch search({words[0], words[1], words[2], words[3], words[4], words[5]});
  // Every slice [begin, end), empty ones included, is checked, so matches that are cut off at
  // either end of a slice are covered.
  for (size_t begin = 0; begin <= text.size(); ++begin) {
    for (size_t end = begin; end <= text.size(); ++end) {
      const std::string_view cut = std::string_view(text).substr(begin, end - begin);
      uint64_t expected = 0;
      for (size_t i = 0; i < std::size(words); ++i) {
        // The oracle sets bit i exactly when find locates word i, matching the bit order of the
        // constructor's list.
        if (cut.find(words[i]) != std::string_view::npos) expected |= uint64_t{1} << i;
      }
      ASSERT_EQ(search.occurring(cut), expected) << begin << ".." << end;
    }
  }
}

}  // namespace
}  // namespace tessan::text
