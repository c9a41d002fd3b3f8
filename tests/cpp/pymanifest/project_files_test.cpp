/*
 * Checks how the Python manifests of one directory are found in a file set. Requirement files,
 * pyproject, setup files, a Pipfile and scripts with an inline block are each given a kind, and
 * paths are listed in byte order. Requirement files and inline scripts also get their own lists,
 * and the pyproject path is kept apart.
 */
#include <gtest/gtest.h>

#include "ecosystems/python/manifest.h"
#include "support/memory_files.h"

namespace tessan::ecosystems::python::manifest {
namespace {

// Pairs each manifest's path with its kind, in the order found.
std::vector<std::pair<std::string, std::string>> refs(const ProjectFiles& pf) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& m : pf.manifests) out.emplace_back(m.path, m.kind);
  return out;
}

// Requirement files are .txt files whose names begin with "requirements", or sit directly in a
// `requirements` folder; ".in" and constraints files are left out. A script counts only when a
// line of its own, spaces around it allowed, opens the block and the script sits directly in the
// directory.
TEST(ProjectFiles, FindsEveryKindInADirectory) {
  const auto files = testing::memory_contents({
      {"svc/pyproject.toml", ""},
      {"svc/setup.py", ""},
      {"svc/setup.cfg", ""},
      {"svc/Pipfile", ""},
      {"svc/requirements.txt", ""},
      {"svc/requirements_test.txt", ""},
      {"svc/requirements-dev.txt", ""},
      {"svc/requirements/base.txt", ""},
      {"svc/requirements/ci/extra.txt", ""},  // two levels down: not a requirement file
      {"svc/requirements.in", ""},
      {"svc/constraints.txt", ""},
      {"svc/dev-requirements.txt", ""},  // does not begin with "requirements"
      {"svc/tool.py", "#!/usr/bin/env python\n\n  # /// script  \r\n# dependencies = []\n# ///\n"},
      {"svc/plain.py", "print('# /// script')\n"},
      {"svc/pkg/deep.py", "# /// script\n"},  // not directly in the directory
      {"other/requirements.txt", ""},
  });
  const ProjectFiles pf = project_files(*files, "svc");
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"svc/Pipfile", "pipfile"},
      {"svc/pyproject.toml", "pyproject"},
      {"svc/requirements-dev.txt", "requirements"},
      {"svc/requirements.txt", "requirements"},
      {"svc/requirements/base.txt", "requirements"},
      {"svc/requirements_test.txt", "requirements"},
      {"svc/setup.cfg", "setup-cfg"},
      {"svc/setup.py", "setup-py"},
      {"svc/tool.py", "inline-script"},
  };
  EXPECT_EQ(refs(pf), expected);
  // The requirement list keeps the same byte order as the manifests, which puts "-" before "." and
  // "/" before "_".
  EXPECT_EQ(pf.requirements, (std::vector<std::string>{"svc/requirements-dev.txt", "svc/requirements.txt",
                                                       "svc/requirements/base.txt", "svc/requirements_test.txt"}));
  EXPECT_EQ(pf.inline_scripts, std::vector<std::string>{"svc/tool.py"});
  EXPECT_EQ(pf.pyproject, "svc/pyproject.toml");
}

// An empty directory means the root: only top-level files count, and a script with no readable
// text is not an inline script.
TEST(ProjectFiles, RootDirectoryAndUnreadableScripts) {
  const auto files = testing::memory_contents({
      {"requirements.txt", ""},
      {"script.py", std::nullopt},  // listed, unreadable: not an inline script
      {"svc/requirements.txt", ""},
  });
  const ProjectFiles pf = project_files(*files, "");
  EXPECT_EQ(refs(pf), (std::vector<std::pair<std::string, std::string>>{{"requirements.txt", "requirements"}}));
  EXPECT_FALSE(pf.pyproject);
  EXPECT_TRUE(pf.inline_scripts.empty());
}

}  // namespace
}  // namespace tessan::ecosystems::python::manifest
