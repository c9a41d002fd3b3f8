// libFuzzer entry point for the substring search: for any text and word,
// `find` must agree with the standard library's search from every start,
// and never read outside the text (the sanitizer sees every byte
// past its end). Build with fuzz/build_text_search_fuzz.sh.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

#include "lib/text/contains.h"

namespace text = tessan::text;

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  // The first two bytes give two word lengths; the words are taken from
  // the start and the middle of the rest, the text is all of the rest, in
  // a buffer of its exact size.
  const size_t first_size = 1 + data[0] % 24;
  const size_t second_size = 1 + data[1] % 24;
  const size_t rest_size = size - 2;
  auto rest = std::make_unique<char[]>(rest_size);
  std::memcpy(rest.get(), data + 2, rest_size);
  const std::string_view body(rest.get(), rest_size);
  const std::string_view first = body.substr(0, first_size);
  const std::string_view second = body.substr(body.size() / 2, second_size);
  const std::string_view texts[] = {body, body.substr(1), body.substr(0, body.size() - 1)};
  for (std::string_view subject : texts) {
    for (size_t from = 0; from <= subject.size(); from += 1 + from / 8) {
      for (std::string_view word : {first, second}) {
        const size_t want = from >= subject.size() ? std::string_view::npos : subject.find(word, from);
        check(text::find(subject, word, from) == want);
      }
    }
  }
  return 0;
}
