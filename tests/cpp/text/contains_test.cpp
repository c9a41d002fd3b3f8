#include "lib/text/contains.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace tessan::text {
namespace {

constexpr size_t npos = std::string_view::npos;

// The standard library's search is the oracle: every start, every word
// length, matches at block edges and at the very end.
TEST(Find, AgreesWithTheStandardSearchOnSmallAlphabets) {
  std::mt19937 random(7);
  for (int round = 0; round < 3000; ++round) {
    // Two or three letters make matches, near-matches and overlaps common.
    const char alphabet = static_cast<char>('a' + 2 + round % 2);
    std::string text(random() % 90, 'a');
    for (char& c : text) c = static_cast<char>('a' + random() % (alphabet - 'a'));
    std::string word(1 + random() % 19, 'a');
    for (char& c : word) c = static_cast<char>('a' + random() % (alphabet - 'a'));
    for (size_t from = 0; from <= text.size() + 1; ++from) {
      const size_t want = from >= text.size() ? npos : std::string_view(text).find(word, from);
      ASSERT_EQ(text::find(text, word, from), want) << text << " / " << word << " from " << from;
    }
    ASSERT_EQ(contains(text, word), text.find(word) != npos);
  }
}

TEST(Find, EveryPositionOfALongTextIsReached) {
  const std::string word = "environ";
  for (size_t at = 0; at + word.size() <= 80; ++at) {
    std::string text(80, 'e');  // the first byte everywhere, the last nowhere
    text.replace(at, word.size(), word);
    EXPECT_EQ(text::find(text, word), at) << at;
    EXPECT_EQ(text::find(text, word, at + 1), npos) << at;
  }
  EXPECT_EQ(text::find("", "env"), npos);
  EXPECT_EQ(text::find("en", "env"), npos);
  EXPECT_EQ(text::find(std::string(100, 'x') + "env", "env"), 100u);
  // Bytes above 0x7f and zero bytes are bytes like any other.
  const std::string binary = std::string(40, '\0') + std::string("\xff\x80\0z", 4) + std::string(30, '\xff');
  EXPECT_EQ(text::find(binary, std::string_view("\xff\x80\0z", 4)), 40u);
}

}  // namespace
}  // namespace tessan::text
