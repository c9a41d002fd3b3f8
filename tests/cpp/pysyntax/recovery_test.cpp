// Error recovery, bounded nesting and position mapping.
#include <gtest/gtest.h>

#include <string>

#include "lib/pysyntax/line_index.h"
#include "lib/pysyntax/parser.h"

namespace tessan::pysyntax {
namespace {

// Collects module-level names from assignments whose first target is a plain name, and from
// function definitions. Any other statement kind is skipped.
std::vector<std::string_view> module_level_names(const Module& m) {
  std::vector<std::string_view> names;
  for (const Stmt* s : m.body()) {
    if (auto* a = s->as<Assign>()) {
      if (auto* n = a->targets[0]->as<Name>()) names.push_back(n->id);
    } else if (auto* d = s->as<FunctionDef>()) {
      names.push_back(d->name);
    }
  }
  return names;
}

TEST(Recovery, LaterStatementsSurviveErrors) {
  // The source holds four faults: the double `=`, the missing comma in the parameters, the
  // unclosed `(`, and the over-indented line inside `ok`.
  const Module m = parse_module(
      "a = 1\n"
      "b = = 2\n"
      "def broken(x y):\n"
      "    x = 1\n"
      "c = (3 +\n"
      "def ok():\n"
      "    return 1\n"
      "        deeper = 1\n"
      "d = 4\n");
  // partly read statements stay in the tree with what could be read
  EXPECT_EQ(module_level_names(m), (std::vector<std::string_view>{"a", "b", "broken", "c", "ok", "d"}));
  ASSERT_EQ(m.errors().size(), 4u);
  // Errors must be reported in strictly increasing order of their start offsets.
  for (size_t i = 1; i < m.errors().size(); ++i) {
    EXPECT_LT(m.errors()[i - 1].range.begin, m.errors()[i].range.begin);
  }
  EXPECT_EQ(m.errors()[0].message, "invalid syntax");
  EXPECT_EQ(m.errors()[2].message, "'(' was never closed");
  EXPECT_EQ(m.errors()[3].message, "unexpected indent");
  auto* broken = m.body()[2]->as<FunctionDef>();
  ASSERT_TRUE(broken);
  // The broken function keeps the one body statement that was readable.
  EXPECT_EQ(broken->body.size(), 1u);
}

TEST(Recovery, OneErrorPerBrokenStatement) {
  std::string source;
  // Six identical broken statements must give six errors, and the valid assignment after them must
  // still parse.
  for (int i = 0; i < 6; ++i) source += "x = )\n";
  source += "app = FastAPI()\n";
  const Module m = parse_module(source);
  EXPECT_EQ(m.errors().size(), 6u);
  auto* last = m.body().back()->as<Assign>();
  ASSERT_TRUE(last);
  EXPECT_EQ(last->value->as<Call>()->func->as<Name>()->id, "FastAPI");
}

TEST(Recovery, UnclosedBracketReportedAtTheOpening) {
  const Module m = parse_module("app = FastAPI(\n    title='x'\n");
  ASSERT_EQ(m.errors().size(), 1u);
  EXPECT_EQ(m.errors()[0].message, "'(' was never closed");
  // In "app = FastAPI(" the `(` is at byte 13 (a=0, space=3, '='=4, F=6), so the error points at
  // the opening bracket, not at the end of input.
  EXPECT_EQ(m.errors()[0].range.begin, 13u);
  // the statement is still there with its callee
  auto* a = m.body()[0]->as<Assign>();
  ASSERT_TRUE(a);
  EXPECT_EQ(a->value->as<Call>()->func->as<Name>()->id, "FastAPI");
}

TEST(Recovery, NullBytesAndBrokenUtf8AreErrors) {
  // The length 7 keeps the NUL byte, which a C string would end at.
  EXPECT_FALSE(parse_module(std::string("x = 1\0\n", 7)).errors().empty());
  // "\xff" is never valid in UTF-8, and "\xc3" must be followed by a continuation byte, not `(`.
  EXPECT_FALSE(parse_module("s = '\xff'\n").errors().empty());
  EXPECT_FALSE(parse_module("\xc3(\n").errors().empty());
}

// Hostile nesting ends in an error, not a stack overflow.
TEST(Recovery, DeepNestingIsAnErrorNotACrash) {
  // Each input nests one construct tens of thousands of times, covering brackets, unary minus,
  // dict braces, `not`, `lambda`, conditional expressions, `**`, match patterns and nested
  // f-strings. Each is expected to end in a parse error.
  const std::string cases[] = {
      std::string(100000, '('),
      std::string(100000, '[') + std::string(100000, ']'),
      "x = " + std::string(100000, '-') + "1\n",
      "x = " + std::string(50000, '{') + "\n",
      "y = " + [] {
        std::string s;
        for (int i = 0; i < 30000; ++i) s += "not ";
        return s;
      }() + "x\n",
      "z = " + [] {
        std::string s;
        for (int i = 0; i < 30000; ++i) s += "lambda: ";
        return s;
      }() + "0\n",
      "w = " + [] {
        std::string s;
        for (int i = 0; i < 30000; ++i) s += "a if b else ";
        return s;
      }() + "c\n",
      "v = " + [] {
        std::string s;
        for (int i = 0; i < 30000; ++i) s += "2 ** ";
        return s;
      }() + "2\n",
      "match x:\n    case " + std::string(50000, '[') + "\n",
      "f'" + [] {
        std::string s;
        for (int i = 0; i < 20000; ++i) s += "{f'";
        return s;
      }() + "\n",
  };
  for (const std::string& source : cases) {
    const Module m = parse_module(source);
    // Only the first 20 characters are printed, since the inputs are huge.
    EXPECT_FALSE(m.errors().empty()) << source.substr(0, 20);
  }
}

TEST(Recovery, DeepIndentationIsAnErrorNotACrash) {
  // 3000 levels, thirty times the limit (the text grows with the square)
  std::string source;
  // Line i is indented by i spaces, so the text is about 3000²/2 bytes.
  for (int i = 0; i < 3000; ++i) source.append(i, ' ').append("if x:\n");
  source.append(3000, ' ').append("pass\n");
  const Module m = parse_module(source);
  ASSERT_FALSE(m.errors().empty());
  EXPECT_EQ(m.errors()[0].message, "too many levels of indentation");
}

TEST(Recovery, LongFlatInputsParseCleanly) {
  std::string chain = "x = a";
  // 100000 attribute accesses and 100000 additions are long but flat, and are expected to parse
  // with no error into exactly two statements.
  for (int i = 0; i < 100000; ++i) chain += ".b";
  chain += "\ny = 1";
  for (int i = 0; i < 100000; ++i) chain += " + 1";
  chain += "\n";
  const Module m = parse_module(chain);
  EXPECT_TRUE(m.errors().empty());
  EXPECT_EQ(m.body().size(), 2u);
}

TEST(LineIndex, LinesAndCharacterColumns) {
  // Bytes: BOM 0–2, "ab" 3–4, "\r\n" 5–6, "é" 7–8, "x" 9, lone "\r" 10, "y" 11, "\n" 12, a
  // four-byte character 13–16, "z" 17, end 18.
  const std::string text = "\xEF\xBB\xBF" "ab\r\n\xC3\xA9x\ry\n\xF0\x9F\x98\x80z";
  const LineIndex index(text);
  struct Row {
    uint32_t offset, line, column;
  } rows[] = {
      {0, 1, 1},   // the byte-order mark is not a column
      {3, 1, 1},   {4, 1, 2},  {5, 1, 3},  {6, 1, 4},  // "\r\n" ends line 1
      {7, 2, 1},   {9, 2, 2},  {8, 2, 1},  // inside the two-byte "é"
      {11, 3, 1},  {13, 4, 1}, {17, 4, 2}, {18, 4, 3}, {99, 4, 3},
  };
  for (const Row& r : rows) {
    const Position p = index.position(r.offset);
    EXPECT_EQ(p.line, r.line) << r.offset;
    EXPECT_EQ(p.column, r.column) << r.offset;
  }
}

}  // namespace
}  // namespace tessan::pysyntax
