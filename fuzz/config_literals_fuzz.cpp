// libFuzzer entry point for the reader of configuration settings: any bytes
// must be read without a crash, hang or sanitizer report, the same way
// twice, and a literal it reports is a plain string (no escapes, so no
// backslash). Build with fuzz/build_config_literals_fuzz.sh.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "ecosystems/plan/config_literals.h"

namespace plan = tessan::ecosystems::plan;

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::vector<std::vector<std::string_view>> paths = {
      {"build", "outDir"}, {"distDir"}, {"kit", "adapter", "pages"}, {"output"}};
  for (const auto& path : paths) {
    const plan::ConfigSetting first = plan::config_setting(text, path);
    const plan::ConfigSetting again = plan::config_setting(text, path);
    check(first.literal == again.literal && first.uncertain == again.uncertain);
    if (first.literal) check(first.literal->find('\\') == std::string::npos);
  }
  for (const auto& literal : plan::literals_starting_with(text, "@sveltejs/adapter-")) {
    check(literal.starts_with("@sveltejs/adapter-") && text.find(literal) != std::string_view::npos);
  }
  return 0;
}
