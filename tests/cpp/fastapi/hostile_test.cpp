// Hostile modules and projects: huge or deeply nested expressions, very many
// re-export candidates, undecodable files. Each must finish, in time linear
// in what is read, and still give the stated result.
#include <gtest/gtest.h>

#include "ecosystems/python/frameworks/fastapi/entrypoint.h"
#include "inventory.h"
#include "support/disk_files.h"

namespace tessan::ecosystems::python::frameworks::fastapi {
namespace {

using testing::inventory;

constexpr const char* kApp = "from fastapi import FastAPI\napp = FastAPI()\n";

TEST(Hostile, TwoMebibytesOfOneExpression) {
  std::string sum = "from fastapi import FastAPI\nx = ";
  while (sum.size() < 2 * 1024 * 1024 - 64) sum += "a+";
  sum += "a\napp = FastAPI()\n";
  EXPECT_EQ(analyze_module(sum).apps, std::vector<std::string>{"app"});

  // Nesting far beyond the parser's bound is an error, not a crash.
  std::string nested = "from fastapi import FastAPI\nx = " + std::string(1024 * 1024, '(') + "\napp = FastAPI()\n";
  const ModuleAnalysis deep = analyze_module(nested);
  EXPECT_FALSE(deep.syntax_errors.empty());
  EXPECT_LE(deep.syntax_errors.size(), kMaxSyntaxErrors);

  std::string chain = "import fastapi\napp = fastapi" + std::string();
  for (int i = 0; i < 200000; ++i) chain += ".x";
  chain += ".FastAPI()\n";
  EXPECT_TRUE(analyze_module(chain).apps.empty());
}

TEST(Hostile, TenThousandReexportCandidatesOfOneLargeModule) {
  // Every import names the same 1 MiB source: it is read and analysed once.
  std::string init;
  for (int i = 0; i < 10000; ++i) init += "from .big import name" + std::to_string(i) + "\n";
  init += "from .big import app\n";
  std::string big(1024 * 1024, '#');
  big += "\nfrom fastapi import FastAPI\napp = FastAPI()\n";
  const auto files = inventory({{"pkg/__init__.py", init}, {"pkg/big.py", big}});
  const SearchOutcome outcome = resolve_project(*files, "");
  ASSERT_TRUE(outcome.resolution);
  EXPECT_EQ(outcome.resolution->module + ":" + outcome.resolution->attribute, "pkg:app");
}

TEST(Hostile, TenThousandDistinctMissingSourcesAreAllowedOnce) {
  std::string init;
  for (int i = 0; i < 10000; ++i) init += "from .m" + std::to_string(i) + " import app\n";
  testing::Files listed{{"pkg/__init__.py", init}};
  for (int i = 0; i < 10000; i += 1000) listed.emplace("pkg/m" + std::to_string(i) + ".py", std::nullopt);
  const auto files = inventory(listed);
  EXPECT_FALSE(resolve_project(*files, "").resolution);
  EXPECT_EQ(files->requests().size(), 10u);  // only the listed sources are requested
}

TEST(Hostile, UndecodableModulesAreSkipped) {
  const testing::Files listed = {{"main.py", "# coding: shift_jis\napp = '\xFF\xFE'\n"}, {"app.py", kApp}};
  const auto files = inventory(listed);
  const SearchOutcome outcome = resolve_project(*files, "");
  ASSERT_TRUE(outcome.resolution);
  EXPECT_EQ(outcome.resolution->path, "app.py");
  EXPECT_EQ(outcome.resolution->origin, Origin::convention);  // main.py does not read, so app.py decides
  EXPECT_TRUE(outcome.evidence.empty());
  EXPECT_TRUE(files->incomplete());

  const testing::DiskFiles disk(listed);
  EXPECT_EQ(resolve_project(disk.files(), "").resolution->path, "app.py");
}

TEST(Hostile, DeepPackagePaths) {
  std::string dir;
  testing::Files listed;
  for (int i = 0; i < 300; ++i) {
    dir += (i ? "/p" : "p") + std::to_string(i);
    listed.emplace(dir + "/__init__.py", "");
  }
  listed.emplace(dir + "/serve.py", kApp);
  const auto files = inventory(listed, {"serve.py"});
  files->enable_script_discovery();
  const SearchOutcome outcome = resolve_project(*files, "");
  ASSERT_TRUE(outcome.resolution);
  EXPECT_EQ(outcome.resolution->import_root, ".");
  EXPECT_TRUE(outcome.resolution->module.starts_with("p0.p1.p2."));
  EXPECT_TRUE(outcome.resolution->module.ends_with(".p299.serve"));
}

}  // namespace
}  // namespace tessan::ecosystems::python::frameworks::fastapi
