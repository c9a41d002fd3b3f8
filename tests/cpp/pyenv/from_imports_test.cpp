// The `from` imports found in a module's text: which lines start one, and
// what a statement spread over lines holds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ecosystems/python/env/module_imports.h"

namespace tessan::ecosystems::python::env {
namespace {

/// "<dots><module>:<name>=<bound>,..." or "<dots><module>:*" per import.
std::vector<std::string> described(std::string_view text) {
  std::vector<std::string> out;
  for (const FromImport& import : from_imports(text)) {
    std::string line = std::string(import.level, '.') + import.module + ":";
    if (import.star) line += "*";
    for (const auto& [name, bound] : import.names) line += name + "=" + bound + ",";
    out.push_back(line);
  }
  return out;
}

TEST(FromImports, LinesThatStartAStatement) {
  struct Case {
    std::string text;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"", {}},
      {"from", {}},                                       // the text ends in the keyword
      {"from a import b", {"a:b=b,"}},                    // at the very start, no newline at the end
      {"x = 1\nfrom .base import *\n", {".base:*"}},
      {"  \tfrom a import b as c\n", {"a:b=c,"}},         // indented
      {"x = 'from a import b'\n", {}},                    // not the line's first word
      {"# from a import b\n", {}},
      {"fromage = 1\nfrom_x import y\n", {}},             // a longer word
      {"y = 1  # from\nfrom a import b\n", {"a:b=b,"}},   // a `from` earlier on the line before
      {"\n\n\nfrom ..pkg.mod import (\n  x,\n  # from c import d\n  y as z,\n)\nfrom e import f\n",
       {"..pkg.mod:x=x,y=z,", "e:f=f,"}},                 // a list over lines, a `from` inside it
      // An unclosed list runs on into the next line, which then starts nothing.
      {"from a import (b,\nfrom c import d\n", {"a:b=b,from=from,"}},
      {"from a \\\n  import b\r\nfrom c import d\r\n", {"a:b=b,", "c:d=d,"}},
      {"from import x\nfrom a import\nfrom a import (\n", {}},
      {"fromfrom a import b\n   from\tq import r\n", {"q:r=r,"}},
  };
  for (const Case& c : cases) EXPECT_EQ(described(c.text), c.expected) << c.text;
}

}  // namespace
}  // namespace tessan::ecosystems::python::env
