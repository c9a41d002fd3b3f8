// The tree that the module-level analysis reads.
#include <gtest/gtest.h>

#include <string>

#include "lib/pysyntax/parser.h"

namespace tessan::pysyntax {
namespace {

// Ranges are byte offsets into the module's text, begin inclusive and end exclusive. The returned
// view points into m and is valid only while m lives.
std::string_view slice(const Module& m, Range r) { return m.text().substr(r.begin, r.end - r.begin); }

// Dotted names are joined without spaces even when the source spaced them ("a . b"). An absent
// alias is empty, the level counts the leading dots, "from . import" has an empty module, and a
// star import keeps "*" as its only name.
TEST(Tree, ImportsKeepDottedNamesAliasesAndLevels) {
  const Module m = parse_module(
      "import os.path as p, sys\n"
      "import a . b\n"
      "from ..pkg.mod import (x as y,\n    z,)\n"
      "from . import *\n"
      "from .... import w\n");
  ASSERT_TRUE(m.errors().empty());
  ASSERT_EQ(m.body().size(), 5u);
  // as<T>() yields null when the statement is of another kind, hence the ASSERT before each use.
  auto* i = m.body()[0]->as<Import>();
  ASSERT_TRUE(i);
  ASSERT_EQ(i->names.size(), 2u);
  EXPECT_EQ(i->names[0].name, "os.path");
  EXPECT_EQ(i->names[0].asname, "p");
  EXPECT_EQ(i->names[1].asname, "");
  EXPECT_EQ(m.body()[1]->as<Import>()->names[0].name, "a.b");
  auto* f = m.body()[2]->as<ImportFrom>();
  ASSERT_TRUE(f);
  EXPECT_EQ(f->module, "pkg.mod");
  EXPECT_EQ(f->level, 2u);
  ASSERT_EQ(f->names.size(), 2u);
  EXPECT_EQ(f->names[0].name, "x");
  EXPECT_EQ(f->names[0].asname, "y");
  EXPECT_EQ(f->names[1].name, "z");
  auto* star = m.body()[3]->as<ImportFrom>();
  EXPECT_EQ(star->module, "");
  EXPECT_EQ(star->level, 1u);
  EXPECT_EQ(star->names[0].name, "*");
  EXPECT_EQ(m.body()[4]->as<ImportFrom>()->level, 4u);
}

TEST(Tree, DefinitionsAssignmentsAndCalls) {
  const Module m = parse_module(
      "@decorator\n"
      "async def create_app(x: int = 1) -> fastapi.FastAPI:\n"
      "    if x:\n"
      "        return None\n"
      "    return FastAPI(title='t', **kw)\n"
      "class Settings(Base, frozen=True):\n"
      "    x: int\n"
      "app = other = create_app()\n"
      "router: APIRouter = fa.APIRouter(prefix='/x')\n"
      "count += 1\n");
  ASSERT_TRUE(m.errors().empty());
  ASSERT_EQ(m.body().size(), 5u);

  auto* def = m.body()[0]->as<FunctionDef>();
  ASSERT_TRUE(def);
  EXPECT_EQ(def->name, "create_app");
  EXPECT_TRUE(def->is_async);
  EXPECT_EQ(def->decorators.size(), 1u);
  // A decorated function's range starts at its first decorator, not at "async def".
  EXPECT_EQ(slice(m, def->range).substr(0, 10), "@decorator");
  auto* ret_ann = def->returns->as<Attribute>();
  ASSERT_TRUE(ret_ann);
  EXPECT_EQ(ret_ann->attr, "FastAPI");
  EXPECT_EQ(ret_ann->value->as<Name>()->id, "fastapi");
  ASSERT_EQ(def->body.size(), 2u);
  auto* ret = def->body[1]->as<Return>();
  ASSERT_TRUE(ret);
  auto* call = ret->value->as<Call>();
  ASSERT_TRUE(call);
  EXPECT_EQ(call->func->as<Name>()->id, "FastAPI");
  ASSERT_EQ(call->keywords.size(), 2u);
  EXPECT_EQ(call->keywords[0].arg, "title");
  // "**kw" is stored as a keyword with an empty arg.
  EXPECT_EQ(call->keywords[1].arg, "");

  auto* cls = m.body()[1]->as<ClassDef>();
  ASSERT_TRUE(cls);
  EXPECT_EQ(cls->name, "Settings");
  // Keyword arguments in a class header go to keywords, so only Base counts as a base.
  EXPECT_EQ(cls->bases.size(), 1u);
  EXPECT_EQ(cls->keywords[0].arg, "frozen");

  auto* assign = m.body()[2]->as<Assign>();
  ASSERT_TRUE(assign);
  ASSERT_EQ(assign->targets.size(), 2u);
  // A chained assignment keeps every target in source order and one shared value.
  EXPECT_EQ(assign->targets[1]->as<Name>()->id, "other");
  EXPECT_EQ(slice(m, assign->value->as<Call>()->func->range), "create_app");

  auto* ann = m.body()[3]->as<AnnAssign>();
  ASSERT_TRUE(ann);
  EXPECT_EQ(ann->target->as<Name>()->id, "router");
  EXPECT_EQ(ann->value->as<Call>()->func->as<Attribute>()->attr, "APIRouter");

  EXPECT_EQ(m.body()[4]->kind, StmtKind::AugAssign);
}

// The 50000 elif branches must end up as clauses of one If node, not as 50000 nested If nodes.
TEST(Tree, IfAndTryClausesStayFlat) {
  std::string source = "if a:\n    x = 1\n";
  for (int i = 0; i < 50000; ++i) source += "elif b:\n    x = 2\n";
  source +=
      "else:\n    y = 3\n"
      "try:\n    import fast\nexcept ImportError as e:\n    fast = None\nexcept* (A, B):\n    pass\n"
      "else:\n    z = 1\nfinally:\n    w = 2\n";
  const Module m = parse_module(source);
  ASSERT_EQ(m.body().size(), 2u);
  auto* i = m.body()[0]->as<If>();
  ASSERT_TRUE(i);
  // One clause for the if plus one for each elif: 1 + 50000.
  EXPECT_EQ(i->clauses.size(), 50001u);
  EXPECT_TRUE(i->has_else);
  EXPECT_EQ(i->orelse[0]->as<Assign>()->targets[0]->as<Name>()->id, "y");
  auto* t = m.body()[1]->as<Try>();
  ASSERT_TRUE(t);
  ASSERT_EQ(t->handlers.size(), 2u);
  EXPECT_EQ(t->handlers[0].name, "e");
  EXPECT_FALSE(t->handlers[0].is_star);
  EXPECT_TRUE(t->handlers[1].is_star);
  EXPECT_EQ(t->orelse.size(), 1u);
  EXPECT_EQ(t->finalbody.size(), 1u);
  // mixing except and except* is reported, and the tree is still complete
  EXPECT_EQ(m.errors().size(), 1u);
}

// Trailing comments, blank lines, CRLF and the indentation of later lines stay outside statement
// ranges: the If ends right after "pass".
TEST(Tree, RangesExcludeLineEndsAndIndentation) {
  const Module m = parse_module("if x:\n    pass  # c\n\n\ny = (a)\r\n");
  ASSERT_EQ(m.body().size(), 2u);
  EXPECT_EQ(slice(m, m.body()[0]->range), "if x:\n    pass");
  EXPECT_EQ(slice(m, m.body()[1]->range), "y = (a)");
  // a parenthesized expression's own range excludes the parentheses
  const Expr* value = m.body()[1]->as<Assign>()->value;
  EXPECT_TRUE(value->parenthesized);
  EXPECT_EQ(slice(m, value->range), "a");
}

}  // namespace
}  // namespace tessan::pysyntax

namespace tessan::pysyntax {
namespace {

// required_parameters counts the named parameters without defaults, positional-only and
// keyword-only alike; *args and **kwargs never count. In "a, /, b, *, c, d=2" that is a, b and c,
// so 3. In the lambda case the commas inside the default do not start new parameters, so a and b
// both have defaults, giving 0.
TEST(Tree, RequiredParametersCountNamesWithoutDefaults) {
  const std::pair<const char*, uint32_t> cases[] = {
      {"def f(): pass\n", 0},
      {"def f(a, b=1): pass\n", 1},
      {"def f(a, /, b, *, c, d=2): pass\n", 3},
      {"def f(*args, **kwargs): pass\n", 0},
      {"def f(a: int = 1, *, b: str = ''): pass\n", 0},
      {"def f(self, config_name): pass\n", 2},
      {"def f(a=lambda x, y: x, b=2): pass\n", 0},
  };
  for (const auto& [source, required] : cases) {
    const Module m = parse_module(source);
    ASSERT_TRUE(m.errors().empty()) << source;
    const auto* def = m.body()[0]->as<FunctionDef>();
    ASSERT_TRUE(def) << source;
    EXPECT_EQ(def->required_parameters, required) << source;
  }
}

// has_irrefutable_case is true only when the last case is a bare wildcard or capture with no
// guard; a guard or a sequence pattern makes it false.
TEST(Tree, MatchKeepsEachCaseAndWhetherTheLastMatchesAnything) {
  const std::pair<const char*, bool> cases[] = {
      {"match x:\n    case 1:\n        a = 1\n    case _:\n        a = 2\n", true},
      {"match x:\n    case 1:\n        a = 1\n    case other:\n        a = 2\n", true},
      {"match x:\n    case 1:\n        a = 1\n    case _ if y:\n        a = 2\n", false},
      {"match x:\n    case 1:\n        a = 1\n    case [_]:\n        a = 2\n", false},
  };
  for (const auto& [source, irrefutable] : cases) {
    const Module m = parse_module(source);
    ASSERT_TRUE(m.errors().empty()) << source;
    const auto* block = m.body()[0]->as<Block>();
    ASSERT_TRUE(block && block->kind == StmtKind::Match) << source;
    ASSERT_EQ(block->cases.size(), 2u) << source;
    // cases keeps each case's statements apart, while body holds them all together, one per case
    // here.
    EXPECT_EQ(block->cases[0].size(), 1u) << source;
    EXPECT_EQ(block->body.size(), 2u) << source;
    EXPECT_EQ(block->has_irrefutable_case, irrefutable) << source;
  }
}

}  // namespace
}  // namespace tessan::pysyntax
