// The static reading of one module: app bindings, factories, re-export
// imports, router use, conditional names, identifiers and syntax errors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ecosystems/python/frameworks/fastapi/entrypoint_module.h"

namespace tessan::ecosystems::python::frameworks::fastapi {
namespace {

using Names = std::vector<std::string>;

// One row of the table below: a label, a source and the apps and factories expected in order. The
// two flag defaults let most rows stop after factories, which means they expect no router use and
// an import of fastapi.
struct AnalysisCase {
  const char* label;
  std::string source;
  Names apps;
  Names factories;
  bool uses_router = false;
  // Rows whose FastAPI comes from another package, from a relative `.fastapi` module or from
  // nowhere must spell out both trailing false values, because this default expects the package to
  // be imported.
  bool imports_package = true;
};

// Only single-name module-level targets count. These may be plain, chained or annotated with a
// value, and must be assigned a call of FastAPI reached through the package, a `from fastapi`
// import or an alias, wherever that import sits, even inside try/except. Deeper attribute chains,
// subscripts, tuple targets, star imports and bindings under if or def do not count.
TEST(AnalyzeModule, FindsAppsAndFactories) {
  // A factory is found by a FastAPI return annotation or by a top-level `return
  // fastapi.FastAPI()`: `other` returns it only under if and is left out. `app = create_app()` is
  // an app even when the factory is defined below it.
  const std::vector<AnalysisCase> cases = {
      {"instance", "from fastapi import FastAPI\napp = FastAPI()\n", {"app"}, {}},
      {"module alias", "import fastapi as fa\nserver = fa.FastAPI(title='x')\n", {"server"}, {}},
      {"plain module import", "import fastapi\napi = fastapi.FastAPI()\n", {"api"}, {}},
      {"class alias", "from fastapi import FastAPI as F\nweb = F()\n", {"web"}, {}},
      {"import after use still counts", "app = FastAPI()\nfrom fastapi import FastAPI\n", {"app"}, {}},
      {"chained and annotated targets",
       "from fastapi import FastAPI\na = b = FastAPI()\nc: FastAPI = FastAPI()\nd: FastAPI\n", {"a", "b", "c"}, {}},
      {"statement order kept, names repeat",
       "from fastapi import FastAPI\nzeta = FastAPI()\nalpha = FastAPI()\nzeta = FastAPI()\n", {"zeta", "alpha", "zeta"}, {}},
      {"another package's FastAPI", "from starlette import FastAPI\napp = FastAPI()\n", {}, {}, false, false},
      {"relative fastapi module", "from .fastapi import FastAPI\napp = FastAPI()\n", {}, {}, false, false},
      {"deeper attribute chain", "import fastapi\napp = fastapi.applications.FastAPI()\n", {}, {}},
      {"submodule import binds the package", "import fastapi.routing\napp = fastapi.FastAPI()\n", {"app"}, {}},
      {"aliased submodule is not the package", "import fastapi.routing as fastapi\napp = fastapi.FastAPI()\n", {}, {}},
      {"import guarded by try",
       "try:\n    from fastapi import FastAPI\nexcept ImportError:\n    FastAPI = None\napp = FastAPI()\n", {"app"}, {}},
      {"module import in an except handler",
       "try:\n    import ujson\nexcept ImportError:\n    import fastapi as fa\nfinally:\n    pass\napi = fa.FastAPI()\n",
       {"api"}, {}},
      {"not a call", "from fastapi import FastAPI\napp = FastAPI\n", {}, {}},
      {"subscripted call", "from fastapi import FastAPI\napp = FastAPI[int]()\n", {}, {}},
      {"tuple target", "from fastapi import FastAPI\napp, other = FastAPI(), 1\n", {}, {}},
      {"only module level", "from fastapi import FastAPI\nif DEBUG:\n    app = FastAPI()\ndef f():\n    x = FastAPI()\n",
       {}, {}},
      {"factory by annotation",
       "from fastapi import FastAPI\ndef create_app() -> FastAPI:\n    return build()\n", {}, {"create_app"}},
      {"factory by return, async too",
       "import fastapi\nasync def make():\n    return fastapi.FastAPI()\ndef other():\n    if x:\n        return fastapi.FastAPI()\n",
       {}, {"make"}},
      {"binding above its factory",
       "from fastapi import FastAPI\napp = create_app()\ndef create_app() -> FastAPI:\n    ...\n", {"app"}, {"create_app"}},
      {"call of a non-factory", "from fastapi import FastAPI\ndef helper():\n    pass\napp = helper()\n", {}, {}},
      {"router class imported", "from fastapi import APIRouter\n", {}, {}, true},
      {"router instantiated via module", "import fastapi\nrouter = fastapi.APIRouter()\n", {}, {}, true},
      {"router from elsewhere", "from x import APIRouter\nrouter = APIRouter()\n", {}, {}, false, false},
      {"star import", "from fastapi import *\napp = FastAPI()\n", {}, {}},
      {"no fastapi at all", "print('hi')\n", {}, {}, false, false},
  };
  // Each row asserts all four outputs and a clean parse, so a field left at its default is still
  // checked. The label in each message names the failing row.
  for (const auto& c : cases) {
    const ModuleAnalysis a = analyze_module(c.source);
    EXPECT_EQ(a.apps, c.apps) << c.label;
    EXPECT_EQ(a.factories, c.factories) << c.label;
    EXPECT_EQ(a.uses_router, c.uses_router) << c.label;
    EXPECT_EQ(a.imports_package, c.imports_package) << c.label;
    EXPECT_TRUE(a.syntax_errors.empty()) << c.label;
  }
}

// Only module-level from-imports of level 0 or 1 are expected. The `..up` import (level 2), the
// star import and the import under if are all dropped.
TEST(AnalyzeModule, RecordsFromImportsOfLevelZeroAndOne) {
  const ModuleAnalysis a = analyze_module(
      "from .server import app as application\n"
      "from pkg.core import api\n"
      "from . import routes\n"
      "from ..up import far\n"
      "from other import *\n"
      "if X:\n    from .hidden import app\n");
  std::vector<std::string> got;
  // Each record is flattened to local=module:name@level. For `from . import routes` the module
  // part is empty, giving "routes=:routes@1".
  for (const auto& i : a.imports) got.push_back(i.local + "=" + i.module + ":" + i.name + "@" + std::to_string(i.level));
  EXPECT_EQ(got, (Names{"application=server:app@1", "api=pkg.core:api@0", "routes=:routes@1"}));
}

// bound_names takes module-level names from every branch of if/elif/else and
// try/except/else/finally, nested ifs included. Names bound by for, with, function bodies, class
// bodies and augmented assignment are left out.
TEST(AnalyzeModule, BoundNamesIncludeConditionalBindings) {
  const ModuleAnalysis a = analyze_module(
      "import os.path\n"
      "import json as j\n"
      "from x import y as z, w\n"
      "class C: pass\n"
      "v: int\n"
      "if DEBUG:\n    app = make()\nelif OTHER:\n    e1 = 1\nelse:\n    e2 = 2\n"
      "try:\n    import t1\nexcept ImportError:\n    t2 = None\nelse:\n    t3 = 1\nfinally:\n    t4 = 1\n"
      "if A:\n    if B:\n        deep = 1\n"
      "for loop_var in x:\n    in_loop = 1\n"
      "with open(p) as fh:\n    in_with = 1\n"
      "def f():\n    local = 1\n"
      "class K:\n    attr = 1\n"
      "x += 1\n");
  // An import binds its first segment or its alias, def and class bind their names, and a bare
  // annotation such as `v: int` also counts as a binding.
  for (const char* name : {"os", "j", "z", "w", "C", "v", "app", "e1", "e2", "t1", "t2", "t3", "t4", "deep",
                           "f", "K"}) {
    EXPECT_TRUE(a.bound_names.contains(name)) << name;
  }
  // `import os.path` binds `os` alone.
  for (const char* name : {"os.path", "json", "y", "loop_var", "in_loop", "in_with", "fh", "local", "attr", "x"}) {
    EXPECT_FALSE(a.bound_names.contains(name)) << name;
  }
}

// The first character must be XID_Start and the rest XID_Continue. Both are judged on decoded
// UTF-8 code points, not bytes, and a malformed sequence fails the whole name.
TEST(IsPythonIdentifier, FollowsTheIdentifierRules) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"app", true},        {"_private", true},  {"App2", true},         {"", false},
      {"1app", false},      {"a-b", false},      {"a.b", false},         {"a b", false},
      {"\xC3\xA9t\xC3\xA9", true},   // été
      {"\xC2\xAA", true},            // U+00AA, the first non-ASCII letter
      {"\xC2\xA9", false},           // U+00A9 copyright sign
      {"a\xC2\xB7", true},           // U+00B7 middle dot continues an identifier...
      {"\xC2\xB7" "a", false},       // ...but cannot start one
      {"e\xCC\x81", true},           // U+0301 combining acute: XID_Continue...
      {"\xCC\x81", false},            // ...not XID_Start
      {"\xF0\x9D\x94\x98", true},    // U+1D518 mathematical fraktur letter
      {"a\xFF", false},              // malformed UTF-8
      {"a\xE2\x80\x8B", false},      // U+200B zero width space
  };
  // The text goes into the failure message so that a failing case can be identified.
  for (const auto& [text, expected] : cases) EXPECT_EQ(is_python_identifier(text), expected) << text;
}

TEST(AnalyzeModule, KeepsTheFirstFiveSyntaxErrors) {
  std::string source = "from fastapi import FastAPI\napp = FastAPI()\n";
  for (int i = 0; i < 6; ++i) source += "x = = " + std::to_string(i) + "\n";
  const ModuleAnalysis a = analyze_module(source);
  ASSERT_EQ(a.syntax_errors.size(), 5u);
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(a.syntax_errors[i].span.start_line, 3 + i);
  EXPECT_EQ(a.apps, Names{"app"});  // the analysis goes on over the recovered tree
}

TEST(AnalyzeModule, SyntaxErrorColumnsCountCharactersAfterAByteOrderMark) {
  // BOM, then `é = "é" $`: the `$` is the ninth character of the line.
  const ModuleAnalysis a = analyze_module("\xEF\xBB\xBF\xC3\xA9 = \"\xC3\xA9\" $\n");
  ASSERT_FALSE(a.syntax_errors.empty());
  const auto& span = a.syntax_errors[0].span;
  EXPECT_EQ(span.start_line, 1u);
  // Columns count characters from one, with the BOM skipped: é, space, =, space, quote, é, quote
  // and space put `$` at 9. Counting bytes from the start of the file would put it at 14.
  EXPECT_EQ(span.start_col, 9u);
  EXPECT_EQ(span.end_line, 1u);
  // The end column is one past the single `$` character.
  EXPECT_EQ(span.end_col, 10u);
  EXPECT_FALSE(a.syntax_errors[0].message.empty());
  // The message must not carry its own line reference, since the span already gives the position.
  EXPECT_EQ(a.syntax_errors[0].message.find("line"), std::string::npos);
}

}  // namespace
}  // namespace tessan::ecosystems::python::frameworks::fastapi

namespace tessan::ecosystems::python::frameworks::fastapi {
namespace {

// In each row, apps are the names bound to FastAPI on every path through the branches, and
// conditional are the names bound on only some paths.
struct BranchCase {
  const char* label;
  std::string body;
  Names apps;
  Names conditional;
};

// An if counts only with an else. A try body is covered by its else or by every handler, and a
// finally covers all paths. A match counts only with a `case _` wildcard. Partial cover sends the
// name to conditional_apps, and a plain module-level binding wins over it.
TEST(AnalyzeModule, NamesBoundInEveryBranchAreBoundAtModuleLevel) {
  const std::vector<BranchCase> cases = {
      {"if and else", "if a:\n    app = FastAPI()\nelse:\n    app = FastAPI()\n", {"app"}, {}},
      {"if without else", "if a:\n    app = FastAPI()\n", {}, {"app"}},
      {"elif chain missing one", "if a:\n    app = FastAPI()\nelif b:\n    pass\nelse:\n    app = FastAPI()\n", {},
       {"app"}},
      {"try and every handler", "try:\n    app = FastAPI()\nexcept A:\n    app = FastAPI()\nexcept B:\n    app = FastAPI()\n",
       {"app"}, {}},
      {"try else counts for the body", "try:\n    pass\nexcept A:\n    app = FastAPI()\nelse:\n    app = FastAPI()\n",
       {"app"}, {}},
      {"finally always runs", "try:\n    pass\nexcept A:\n    pass\nfinally:\n    app = FastAPI()\n", {"app"}, {}},
      {"a handler without it", "try:\n    app = FastAPI()\nexcept A:\n    pass\n", {}, {"app"}},
      {"match with a wildcard", "match m:\n    case 1:\n        app = FastAPI()\n    case _:\n        app = FastAPI()\n",
       {"app"}, {}},
      {"match without one", "match m:\n    case 1:\n        app = FastAPI()\n    case 2:\n        app = FastAPI()\n", {},
       {"app"}},
      {"nested all the way", "if a:\n    if b:\n        app = FastAPI()\n    else:\n        app = FastAPI()\nelse:\n    app = FastAPI()\n",
       {"app"}, {}},
      {"a plain binding wins over a conditional one", "app = FastAPI()\nif a:\n    app = FastAPI()\n", {"app"}, {}},
      {"not an app in one branch", "if a:\n    app = FastAPI()\nelse:\n    app = None\n", {}, {"app"}},
      {"loops and with are not branches", "for x in y:\n    app = FastAPI()\nwith c:\n    app = FastAPI()\n", {}, {}},
  };
  // The FastAPI import is prefixed to every body, so that each `FastAPI()` call in it is
  // recognised.
  for (const auto& c : cases) {
    const ModuleAnalysis a = analyze_module("from fastapi import FastAPI\n" + c.body);
    EXPECT_EQ(a.apps, c.apps) << c.label;
    EXPECT_EQ(a.conditional_apps, c.conditional) << c.label;
  }
}

// needs_arguments keeps factories with a parameter that has no default: `create(settings)` is kept
// and `build(settings=None)` is not. called holds the names of module-level calls, nested argument
// calls included and attribute calls by their last segment, compared in byte order. `hidden` is
// left out because it is called inside a function.
TEST(AnalyzeModule, FactoriesThatNeedArgumentsAndModuleLevelCalls) {
  const ModuleAnalysis a = analyze_module(
      "from fastapi import FastAPI\n"
      "def create(settings) -> FastAPI: ...\n"
      "def build(settings=None) -> FastAPI: ...\n"
      "app = build()\n"
      "app.mount('/', Wrap(inner=get_wsgi_application()))\n"
      "def later():\n    hidden()\n");
  EXPECT_EQ(a.factories, (Names{"create", "build"}));
  EXPECT_EQ(Names(a.needs_arguments.begin(), a.needs_arguments.end()), Names{"create"});
  EXPECT_EQ(Names(a.called.begin(), a.called.end()), (Names{"Wrap", "build", "get_wsgi_application", "mount"}));

  // Calls nested without end are read to a bounded depth.
  std::string deep = "x = ";
  // With 5000 nested calls of f, the result may hold at most `f`, so the reading must stop at a
  // bounded depth instead of following every level.
  for (int i = 0; i < 5000; ++i) deep += "f(";
  deep += std::string(5000, ')') + "\n";
  EXPECT_LE(analyze_module(deep).called.size(), 1u);
}

}  // namespace
}  // namespace tessan::ecosystems::python::frameworks::fastapi
