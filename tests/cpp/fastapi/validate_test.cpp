// Validating an explicitly named entrypoint.
#include <gtest/gtest.h>

#include "ecosystems/python/frameworks/fastapi/entrypoint.h"
#include "inventory.h"

namespace tessan::ecosystems::python::frameworks::fastapi {
namespace {

using testing::Files;
using testing::inventory;
using Texts = std::vector<std::string>;

Texts messages(const std::vector<model::Diagnostic>& diagnostics) {
  Texts out;
  for (const auto& d : diagnostics) out.push_back(d.code + "@" + d.path.value_or("-") + ": " + d.message);
  return out;
}

// One project for every accepted and rejected case. main.py binds `app` directly, a factory, a
// name from an unknown call, the factory's result, and a name bound only under an `if`. There is a
// package `__init__`, a submodule, a module under src, a file with a syntax error, a file
// declaring a coding that is not decoded, and an api directory.
const Files kProject = {
    {"main.py",
     "from fastapi import FastAPI\n"
     "app = FastAPI()\n"
     "def create_app() -> FastAPI:\n    return FastAPI()\n"
     "router = make_router()\n"
     "both = create_app()\n"
     "if DEBUG:\n    debug_app = FastAPI()\n"},
    {"pkg/__init__.py", "from fastapi import FastAPI\napi = FastAPI()\n"},
    {"pkg/sub.py", "from fastapi import FastAPI\napp = FastAPI()\n"},
    {"src/svc/main.py", "from fastapi import FastAPI\napp = FastAPI()\n"},
    {"broken.py", "x = = 1\napp = 1\n"},
    {"undecodable.py", "# coding: shift_jis\napp = '\xE9'\n"},
    {"api/main.py", "from fastapi import FastAPI\napp = FastAPI()\n"},
};

// One accepted entrypoint: the name, the directory passed as the second argument, and the expected
// rendered resolution.
struct ValidCase {
  std::string entrypoint;
  std::string dir;
  // "path module:attribute root" then " factory" when a factory
  std::string found;
  // Empty by default: most cases resolve with no diagnostics.
  Texts diagnostics = {};
};

TEST(ValidateEntrypoint, AcceptsBoundNames) {
  const auto files = inventory(kProject);
  // `router`, `debug_app` and the imported `FastAPI` are still bound at module level, so they
  // resolve with a TS505 instead of being rejected. "svc.main" is found under src, giving import
  // root "src". With dir "api", "main:app" resolves in api/main.py with root "api". broken.py
  // still binds `app`, so it resolves, with TS200 first and then TS505.
  const std::vector<ValidCase> cases = {
      {"main:app", "", "main.py main:app ."},
      {"main:create_app", "", "main.py main:create_app . factory"},
      {"main:both", "", "main.py main:both ."},  // an instance made by a factory
      {"main:router", "", "main.py main:router .",
       {"TS505@main.py: entrypoint attribute `router` exists but does not look like an app object"}},
      {"main:debug_app", "", "main.py main:debug_app .",
       {"TS505@main.py: entrypoint attribute `debug_app` exists but does not look like an app object"}},
      {"main:FastAPI", "", "main.py main:FastAPI .",
       {"TS505@main.py: entrypoint attribute `FastAPI` exists but does not look like an app object"}},
      {"pkg:api", "", "pkg/__init__.py pkg:api ."},
      {"pkg.sub:app", "", "pkg/sub.py pkg.sub:app ."},
      {"svc.main:app", "", "src/svc/main.py svc.main:app src"},
      {"main:app", "api", "api/main.py main:app api"},
      {"broken:app", "", "broken.py broken:app .",
       {"TS200@broken.py: Python syntax error: ",
        "TS505@broken.py: entrypoint attribute `app` exists but does not look like an app object"}},
  };
  for (const auto& c : cases) {
    // The origin string "tool-fastapi" maps to `Origin::tool_fastapi` and is quoted in the
    // evidence detail.
    auto outcome = validate_entrypoint(*files, c.dir, c.entrypoint, "tool-fastapi");
    auto* r = std::get_if<Resolution>(&outcome);
    ASSERT_TRUE(r) << c.entrypoint;
    // Renders the resolution in the same form as `found`; a factory adds " factory".
    EXPECT_EQ(r->path + " " + r->module + ":" + r->attribute + " " + r->import_root + (r->is_factory ? " factory" : ""),
              c.found);
    EXPECT_EQ(r->origin, Origin::tool_fastapi);
    // Exactly one evidence record, pointing at the resolved file.
    ASSERT_EQ(r->evidence.size(), 1u);
    EXPECT_EQ(r->evidence[0].kind, "config-entrypoint");
    EXPECT_EQ(r->evidence[0].path, r->path);
    EXPECT_EQ(r->evidence[0].detail, "validated tool-fastapi entrypoint `" + c.entrypoint + "`");
    Texts got = messages(r->diagnostics);
    // The parser's wording is its own: compare TS200 by its prefix only.
    for (auto& m : got) {
      if (m.starts_with("TS200")) m = m.substr(0, m.find(": ") + 2) + "Python syntax error: ";
    }
    EXPECT_EQ(got, c.diagnostics) << c.entrypoint;
  }
  // A second origin string: "hint" maps to `Origin::hint` and changes the evidence wording to
  // match.
  auto hinted = validate_entrypoint(*files, "", "main:app", "hint");
  EXPECT_EQ(std::get<Resolution>(hinted).origin, Origin::hint);
  EXPECT_EQ(std::get<Resolution>(hinted).evidence[0].detail, "validated hint entrypoint `main:app`");
}

TEST(ValidateEntrypoint, RejectsWhatCannotBeImported) {
  const auto files = inventory(kProject);
  // A module made of 10000 empty segments still yields a single TS503, whose message quotes it in
  // full.
  const std::string dots(10000, '.');
  // TS503 is for a name that does not parse or a module with no decodable file. TS504 is for a
  // module that exists but does not bind the attribute at module level.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"main", "TS503"},           // no colon
      {"app.main:", "TS503"},      // empty attribute
      {"1app:app", "TS503"},       // module segment not an identifier
      {"main:a.b", "TS503"},       // dotted attribute
      {"main:app:x", "TS503"},     // split at the first colon
      {"pkg..sub:app", "TS503"},   // empty segment
      {":app", "TS503"},           // empty module
      {"missing:app", "TS503"},    // no such file
      {"undecodable:app", "TS503"},  // listed but in a coding that is not decoded
      {dots + ":app", "TS503"},
      {"main:missing", "TS504"},
      {"main:local", "TS504"},
  };
  for (const auto& [entrypoint, code] : cases) {
    auto outcome = validate_entrypoint(*files, "", entrypoint, "hint");
    auto* diagnostics = std::get_if<std::vector<model::Diagnostic>>(&outcome);
    // Only the first 40 characters go into failure output, so the long dotted case stays short.
    ASSERT_TRUE(diagnostics) << entrypoint.substr(0, 40);
    ASSERT_EQ(diagnostics->size(), 1u) << entrypoint.substr(0, 40);
    EXPECT_EQ(diagnostics->front().code, code) << entrypoint.substr(0, 40);
    // Each rejection diagnostic has no path.
    EXPECT_FALSE(diagnostics->front().path) << entrypoint.substr(0, 40);
    EXPECT_NE(diagnostics->front().message.find("`" + entrypoint + "`"), std::string::npos);
  }
}

// A module with a syntax error that does not bind the attribute is rejected with both diagnostics,
// the syntax error first.
TEST(ValidateEntrypoint, SyntaxErrorsComeBeforeAMissingAttribute) {
  const auto files = inventory({{"main.py", "x = = 1\n"}});
  auto outcome = validate_entrypoint(*files, "", "main:app", "hint");
  const auto& diagnostics = std::get<std::vector<model::Diagnostic>>(outcome);
  ASSERT_EQ(diagnostics.size(), 2u);
  EXPECT_EQ(diagnostics[0].code, "TS200");
  EXPECT_EQ(diagnostics[1].message, "entrypoint attribute in `main:app` not found at module level");
}

// The project root is searched before src, and within one root a plain module comes before a
// package. So "m" takes m.py, "n" exists only as src/n.py, and "o" takes the package at the root
// over src/o.py.
TEST(ValidateEntrypoint, PlainModuleBeforePackageAndProjectBeforeSrc) {
  const auto files = inventory({{"m.py", "app = 1\n"},
                                {"m/__init__.py", "app = 1\n"},
                                {"src/m.py", "app = 1\n"},
                                {"src/n.py", "app = 1\n"},
                                {"o/__init__.py", "app = 1\n"},
                                {"src/o.py", "app = 1\n"}});
  for (const auto& [entrypoint, path] : std::vector<std::pair<std::string, std::string>>{
           {"m:app", "m.py"}, {"n:app", "src/n.py"}, {"o:app", "o/__init__.py"}}) {
    EXPECT_EQ(std::get<Resolution>(validate_entrypoint(*files, "", entrypoint, "hint")).path, path);
  }
}

}  // namespace
}  // namespace tessan::ecosystems::python::frameworks::fastapi
