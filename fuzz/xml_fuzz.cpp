// libFuzzer entry point for the XML reader and the manifests read with it.
// Any bytes must be read without a crash, hang or sanitizer report; an
// error must point inside the text, and a tree must respect the nesting
// bound. Build with fuzz/build_xml_fuzz.sh.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "ecosystems/java/maven.h"
#include "lib/xml/xml.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

size_t depth(const tessan::xml::Element& e) {
  size_t deepest = 0;
  for (const auto& c : e.children) {
    const size_t d = depth(c);
    if (d > deepest) deepest = d;
  }
  return deepest + 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const tessan::xml::Document doc = tessan::xml::parse(text);
  check(doc.root.has_value() != doc.error.has_value());
  if (doc.error) check(doc.error->offset <= size);
  if (doc.root) check(depth(*doc.root) <= tessan::xml::kMaxDepth);
  (void)tessan::ecosystems::java::read_pom(text);
  (void)tessan::ecosystems::java::read_gradle(text);
  return 0;
}
