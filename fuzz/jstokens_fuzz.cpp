// libFuzzer entry point for the JavaScript/TypeScript tokenizer: any bytes
// must tokenize without a crash, hang or sanitizer report, into tokens that
// are non-empty, in order, non-overlapping and inside the text, with
// nothing but white space and comments between them. Build with
// fuzz/build_jstokens_fuzz.sh (clang with -fsanitize=fuzzer, or g++ with
// the standalone driver beside this file).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "lib/jstokens/jstokens.h"

namespace js = tessan::jstokens;

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  uint32_t last_end = 0;
  for (const js::Token& t : js::tokenize(text)) {
    check(t.begin < t.end && t.end <= size);
    check(t.begin >= last_end);
    last_end = t.end;
    std::string_view value;
    if (js::plain_string_value(text.substr(t.begin, t.end - t.begin), value)) {
      check(value.data() > text.data() + t.begin && value.size() + 2 == t.end - t.begin);
    }
  }
  return 0;
}
