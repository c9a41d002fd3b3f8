#include <gtest/gtest.h>

#include "ecosystems/runtime/runtime_pins.h"
#include "support/memory_files.h"

namespace tessan::ecosystems::runtime {
namespace {

using Pins = std::vector<std::pair<std::string, std::string>>;

Pins pairs(const std::vector<RuntimePin>& pins) {
  Pins out;
  for (const auto& p : pins) out.emplace_back(p.source, p.value);
  return out;
}

TEST(AncestorsInclusive, NearestFirstEndingAtTheRoot) {
  EXPECT_EQ(ancestors_inclusive("a/b/c"), (std::vector<std::string_view>{"a/b/c", "a/b", "a", ""}));
  EXPECT_EQ(ancestors_inclusive(""), std::vector<std::string_view>{""});
  EXPECT_EQ(ancestors_inclusive("."), std::vector<std::string_view>{""});
}

TEST(VersionValues, WordsOfEveryLineBeforeComments) {
  EXPECT_EQ(version_values("3.12 3.11\n3.10 # legacy\r\n\n#3.9\n  pypy3.10\t"),
            (std::vector<std::string>{"3.12", "3.11", "3.10", "pypy3.10"}));
}

struct PinCase {
  const char* name;
  testing::Contents files;
  const char* dir;
  Pins python;
  Pins node;
};

TEST(VersionPins, Table) {
  const PinCase cases[] = {
      {"root pin applies below", {{".python-version", "3.12\n"}}, "services/api", {{".python-version", "3.12"}}, {}},
      {"nearest pin wins",
       {{".python-version", "3.12"}, {"services/api/.python-version", "3.11"}},
       "services/api",
       {{"services/api/.python-version", "3.11"}},
       {}},
      {"empty nearest file hides the root",
       {{".python-version", "3.12"}, {"svc/.python-version", "\n"}},
       "svc",
       {},
       {}},
      {"unreadable nearest file hides the root",
       {{".python-version", "3.12"}, {"svc/.python-version", std::nullopt}},
       "svc",
       {},
       {}},
      {"tool-versions",
       {{".tool-versions", "nodejs 20.11.1\npython 3.12.1 3.11.7 # two\nPython 3.9\n"}},
       ".",
       {{".tool-versions", "3.11.7"}, {".tool-versions", "3.12.1"}},
       {{".tool-versions", "20.11.1"}}},
      {"tool-versions without the tool does not hide the root",
       {{".tool-versions", "python 3.12"}, {"svc/.tool-versions", "ruby 3.3\n"}},
       "svc",
       {{".tool-versions", "3.12"}},
       {}},
      {"tool line without a value ends the search",
       {{".tool-versions", "python 3.12"}, {"svc/.tool-versions", "python\n"}},
       "svc",
       {},
       {}},
      {"node files are searched independently",
       {{"web/.nvmrc", "v20\n"}, {".node-version", "20.11.1"}, {".tool-versions", "node lts"}},
       "web",
       {},
       {{".node-version", "20.11.1"}, {".tool-versions", "lts"}, {"web/.nvmrc", "v20"}}},
      {"same value from two sources stays twice; repeats collapse",
       {{".python-version", "3.12 3.12"}, {".tool-versions", "python 3.12"}},
       "",
       {{".python-version", "3.12"}, {".tool-versions", "3.12"}},
       {}},
  };
  for (const auto& c : cases) {
    const auto files = testing::memory_contents(c.files);
    EXPECT_EQ(pairs(python_version_pins(*files, c.dir)), c.python) << c.name;
    EXPECT_EQ(pairs(node_version_pins(*files, c.dir)), c.node) << c.name;
  }
}

}  // namespace
}  // namespace tessan::ecosystems::runtime
