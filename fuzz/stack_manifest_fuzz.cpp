// libFuzzer entry point for the readers of the other stacks' manifests: the
// XML reader (pom.xml, *.csproj) and the line readers (go.mod, Go sources,
// Gemfile, Gradle scripts). Any bytes must be read without a crash, hang or
// sanitizer report; an XML error must point inside the text, and a tree
// must respect the nesting bound. Build with
// fuzz/build_stack_manifest_fuzz.sh.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "ecosystems/go/go_mod.h"
#include "ecosystems/go/source_facts.h"
#include "ecosystems/java/maven.h"
#include "ecosystems/ruby/gemfile.h"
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
  for (const auto& req : tessan::ecosystems::go::read_go_mod(text).requires_) check(req.path.size() <= 512);
  (void)tessan::ecosystems::go::read_source_facts(text);
  (void)tessan::ecosystems::ruby::read_gemfile(text);
  return 0;
}
