/*
 * Reads dependencies from three other kinds of Python manifest. A Pipfile is parsed as TOML. A
 * script's commented `# /// script` block is read for its dependencies and Python requirement. A
 * setup.py is scanned for quoted strings that name accepted packages. Each reader returns records
 * with a normalized name, a group and the source path, and broken input gives nothing rather than
 * a failure.
 */
#include <gtest/gtest.h>

#include "ecosystems/python/manifest_other.h"

namespace tessan::ecosystems::python::manifest {
namespace {

// Pairs each record's normalized name with its group, in the order returned.
std::vector<std::pair<std::string, std::string>> names_and_groups(const std::vector<model::DeclaredDep>& deps) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& dep : deps) out.emplace_back(dep.name, dep.group);
  return out;
}

// Django comes before requests though written after it, so each table's keys come out sorted. Only
// the keys are read: the raw text is the key and the specifier stays empty even for a table value
// with a version. Source and requires tables give nothing.
TEST(Pipfile, PackageKeysInKeyOrder) {
  const auto deps = pipfile_deps(R"(
[[source]]
url = "https://pypi.org/simple"
[packages]
requests = "*"
Django = {version = ">=4", extras = ["argon2"]}
[dev-packages]
pytest = "*"
[requires]
python_version = "3.12"
)",
                                 "app/Pipfile");
  EXPECT_EQ(names_and_groups(deps), (std::vector<std::pair<std::string, std::string>>{
                                        {"django", "project"}, {"requests", "project"}, {"pytest", "dev"}}));
  EXPECT_EQ(deps[0].raw, "Django");
  EXPECT_EQ(deps[0].specifier, "");
  EXPECT_EQ(deps[0].source.path, "app/Pipfile");
}

// Each row pairs a text with whether an error message is expected; all three give no records.
TEST(Pipfile, NotTomlOrWrongShapesGiveNothing) {
  // Only a document that is not TOML has an error to report; a byte-order
  // mark is one, since TOML forbids it.
  const std::pair<std::string_view, bool> cases[] = {
      {"[packages\nrequests = '*'", true},
      {"\xEF\xBB\xBF[packages]\nrequests = '*'", true},
      {"packages = ['requests']\ndev-packages = 1", false},
  };
  for (const auto& [text, is_error] : cases) {
    std::string error;
    EXPECT_TRUE(pipfile_deps(text, "Pipfile", &error).empty()) << text;
    EXPECT_EQ(!error.empty(), is_error) << text;
  }
}

// CRLF line ends, a `#` with no space after it, a bare `#` line and a non-string item (3) are all
// tolerated, and requires-python is read from the same block.
TEST(InlineScript, ReadsTheScriptBlock) {
  const auto script = inline_script_deps(
      "#!/usr/bin/env python\r\n"
      "# /// script\r\n"
      "# requires-python = \">=3.11\"\r\n"
      "#dependencies = [\r\n"
      "#   \"requests<3\",\r\n"
      "#   \"rich\", 3,\r\n"
      "#\r\n"
      "# ]\r\n"
      "# ///\r\n"
      "import requests\n",
      "tool.py");
  EXPECT_EQ(names_and_groups(script.deps),
            (std::vector<std::pair<std::string, std::string>>{{"requests", "project"}, {"rich", "project"}}));
  EXPECT_EQ(script.requires_python, ">=3.11");
}

// Any of these makes the whole block count for nothing, so neither records nor a Python
// requirement come back.
TEST(InlineScript, BrokenBlocksGiveNothing) {
  const char* cases[] = {
      // a block line without "#": nothing at all, not even requires-python
      "# /// script\n# requires-python = \">=3.11\"\nnot a comment\n# ///\n",
      // not TOML
      "# /// script\n# dependencies = [\n# ///\n",
      // no block
      "# dependencies = [\"x\"]\n",
  };
  for (const char* text : cases) {
    const auto script = inline_script_deps(text, "s.py");
    EXPECT_TRUE(script.deps.empty()) << text;
    EXPECT_FALSE(script.requires_python) << text;
  }
}

// With no closing `# ///`, the block runs to the end of the text.
TEST(InlineScript, UnclosedBlockRunsToTheEnd) {
  const auto script = inline_script_deps("# /// script\n# dependencies = [\"httpx\"]\n", "s.py");
  EXPECT_EQ(names_and_groups(script.deps), (std::vector<std::pair<std::string, std::string>>{{"httpx", "project"}}));
}

// Only quoted strings that are whole requirements count: "uses flask for the web" does not, while
// "fastapi[all]" gives "fastapi". Names are normalized and filtered by the predicate, so
// "requests" and "demo" drop out. The result is sorted, not in text order.
TEST(SetupPy, QuotedStringsNamingAcceptedPackages) {
  const auto accept = [](std::string_view name) {
    return name == "django" || name == "fastapi" || name == "flask" || name == "fastapi-slim";
  };
  const char* text = R"(
from setuptools import setup
setup(
    name="demo",
    description="uses flask for the web",
    install_requires=["Flask>=2", 'fastapi[all]', "requests", "Django ; python_version>'3'"],
)
)";
  EXPECT_EQ(setup_py_requirement_mentions(text, accept), (std::vector<std::string>{"django", "fastapi", "flask"}));
  // Unbalanced quotes: the piece after the last quote still counts.
  EXPECT_EQ(setup_py_requirement_mentions("x = 'flask", accept), std::vector<std::string>{"flask"});
}

}  // namespace
}  // namespace tessan::ecosystems::python::manifest
