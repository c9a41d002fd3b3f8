// Parses kept between calls: found again only by the same reader, path and
// bytes; anything else parses afresh and takes the path's place.
#include "fileset/parse_memo.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace tessan::fileset {
namespace {

struct Length {
  size_t value;
};
struct Upper {
  std::string value;
};

struct Counted {
  int made = 0;
  std::shared_ptr<const Length> length(ParseMemo& memo, std::string_view path, std::string_view bytes) {
    return memo.get<Length>(path, bytes, [&] {
      ++made;
      return Length{bytes.size()};
    });
  }
};

TEST(ParseMemo, KeepsAParseUntilThePathsBytesChange) {
  ParseMemo memo;
  Counted counted;
  const auto first = counted.length(memo, "a/package.json", "{}");
  EXPECT_EQ(counted.length(memo, "a/package.json", "{}"), first);
  EXPECT_EQ(counted.made, 1);
  // New bytes at the path replace the entry; the old bytes are then new again.
  EXPECT_EQ(counted.length(memo, "a/package.json", "{\"x\":1}")->value, 7u);
  EXPECT_EQ(counted.length(memo, "a/package.json", "{}")->value, 2u);
  EXPECT_EQ(counted.made, 3);
  EXPECT_EQ(memo.size(), 1u);
}

TEST(ParseMemo, SameBytesElsewhereOrForAnotherReaderParseAgain) {
  ParseMemo memo;
  Counted counted;
  counted.length(memo, "a/package.json", "{}");
  counted.length(memo, "b/package.json", "{}");
  // A prefix of a kept path, or a kept path with more after it, is another path.
  counted.length(memo, "a/package.jso", "{}");
  counted.length(memo, "a/package.json2", "{}");
  EXPECT_EQ(counted.made, 4);
  const auto upper = memo.get<Upper>("a/package.json", "{}", [] { return Upper{"{}"}; });
  EXPECT_EQ(upper->value, "{}");
  EXPECT_EQ(counted.length(memo, "a/package.json", "{}")->value, 2u);
  EXPECT_EQ(counted.made, 4);
  EXPECT_EQ(memo.size(), 5u);
}

TEST(ParseMemo, ThreadsSharingItAlwaysGetTheParseOfTheirBytes) {
  ParseMemo memo;
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 2000; ++i) {
        // Threads disagree about the bytes of the same paths.
        const std::string bytes((t + i) % 5, 'x');
        const std::string path = "p" + std::to_string(i % 7);
        const auto got = memo.get<Length>(path, bytes, [&] { return Length{bytes.size()}; });
        if (got->value != bytes.size()) ++wrong;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_EQ(memo.size(), 7u);
}

}  // namespace
}  // namespace tessan::fileset
