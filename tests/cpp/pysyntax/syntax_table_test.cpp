// Valid and invalid snippets, mostly of Python 3.12/3.13 syntax that the
// local interpreter (3.11) cannot check for us.
#include <gtest/gtest.h>

#include <string>

#include "lib/pysyntax/parser.h"

namespace tessan::pysyntax {
namespace {

// One snippet and whether parse_module must accept it.
struct Case {
  const char* source;
  bool valid;
};

// Lets gtest print the snippet itself when a parameter fails.
std::ostream& operator<<(std::ostream& os, const Case& c) { return os << c.source; }

class SyntaxTable : public testing::TestWithParam<Case> {};

// Valid means no errors at all; invalid only requires at least one error, not any particular
// message or position.
TEST_P(SyntaxTable, AcceptsExactlyTheValidOnes) {
  const Module m = parse_module(GetParam().source);
  if (GetParam().valid) {
    // The streamed text is evaluated only when the expectation fails, that is when errors() is
    // non-empty, so errors()[0] is in range whenever it is read.
    EXPECT_TRUE(m.errors().empty()) << m.errors()[0].message << " at " << m.errors()[0].range.begin;
  } else {
    EXPECT_FALSE(m.errors().empty());
  }
}

// Soft keywords ("type", "match", "case") must still work as plain names. Inside f-strings a bare
// lambda is refused because its colon would start a format spec, while "{x:=10}" parses as a
// format spec. Mixing except and except* is an error, as is a bare except*. The tokenizer cases
// reject a leading zero on a nonzero integer, doubled underscores and tab/space indentation whose
// meaning depends on tab width, and accept CR-only line ends, a BOM, form feeds and empty or
// comment-only input.
INSTANTIATE_TEST_SUITE_P(
    Python312And313, SyntaxTable,
    testing::Values(
        // PEP 695 type parameters and the type statement
        Case{"type Point = tuple[float, float]\n", true},
        Case{"type ListOrSet[T] = list[T] | set[T]\n", true},
        Case{"def f[T: (int, str), *Ts, **P](x: T) -> T: ...\n", true},
        Case{"class C[T](Base, metaclass=M): pass\n", true},
        Case{"async def f[T](): pass\n", true},
        Case{"def f[](): pass\n", false},
        Case{"class C[*Ts: int]: pass\n", false},
        Case{"type = 5\ntype(x)\ntype.x = 1\n", true},
        Case{"type X[T] =\n", false},
        // PEP 696 type parameter defaults
        Case{"def f[T = int, *Ts = *tuple[int], **P = [int]](): pass\n", true},
        Case{"type A[T: int = bool] = list[T]\n", true},
        // PEP 701 f-strings
        Case{"f\"{\"nested\"}\"\n", true},
        Case{"f\"{f\"{f\"{x}\"}\"}\"\n", true},
        Case{"f'{x!r:>{width}.{prec}}'\n", true},
        Case{"f'{x=}' f'{x = !r:^20}'\n", true},
        Case{"f'''{\n  a  # a comment\n  + b\n}'''\n", true},
        Case{"f'{\"\\n\".join(xs)}'\n", true},
        Case{"f'{{literal}} {x}}}'\n", true},
        Case{"rf'\\d{x}\\w' fr'\\{x}'\n", true},
        Case{"f'{x:{y:{z}}}'\n", true},
        Case{"f'{(lambda: 1)()}' f'{x:=10}'\n", true},
        Case{"f'{yield x}'\n", true},
        Case{"f'{}'\n", false},
        Case{"f'{x!z}'\n", false},
        Case{"f'{x'\n", false},
        Case{"f'x}'\n", false},
        Case{"f'{x!}'\n", false},
        Case{"f'abc\n", false},
        Case{"f'{lambda x: 1}'\n", false},
        Case{"bf'x'\n", false},
        // except* (3.11) and the rules around it
        Case{"try:\n    pass\nexcept* (A, B) as e:\n    pass\n", true},
        Case{"try:\n    pass\nexcept* A:\n    pass\nexcept B:\n    pass\n", false},
        Case{"try:\n    pass\nexcept*:\n    pass\n", false},
        // Grammar that every supported version shares
        Case{"match command.split():\n    case [action, *rest] if rest:\n        pass\n"
             "    case {\"k\": v, **kw} | Point(x=0, y=_) as p:\n        pass\n    case -1 | 1+2j | None:\n"
             "        pass\n",
             true},
        Case{"match x:\n    case {**rest, \"a\": 1}:\n        pass\n", false},
        Case{"match x:\n    case A(a=1, b):\n        pass\n", false},
        Case{"match x:\n    case (a as _):\n        pass\n", false},
        Case{"match = case = 1\nmatch(x)\nmatch[x] = 2\n", true},
        Case{"with (open(a) as f, open(b) as g,):\n    pass\n", true},
        Case{"with (yield x):\n    pass\n", true},
        Case{"def f(a, /, b, *, c, **k): pass\nlambda a, /, *b, c=1, **d: 0\n", true},
        Case{"def f(*args: *Ts): pass\n", true},
        Case{"def f(a=1, b): pass\n", false},
        Case{"def f(*, **k): pass\n", false},
        Case{"def f(/, a): pass\n", false},
        Case{"def f(**k, a): pass\n", false},
        Case{"x = [y := f(x), y**2]\nif (n := len(a)) > 10: pass\n", true},
        Case{"[x for x in y if z := 1]\n", false},
        Case{"a[*b] = c\nprint(*a, *b, sep='')\nx = *a, *b\n", true},
        Case{"f(x for x in y, 1)\n", false},
        Case{"f(**a, *b)\n", false},
        Case{"f(a=1, b)\n", false},
        Case{"f(a.b=1)\n", false},
        Case{"del (a, [b.c]), d[0]\n", true},
        Case{"del f()\n", false},
        Case{"(a, b): int\n", false},
        Case{"[a] += 1\n", false},
        Case{"a if b else c = d\n", false},
        Case{"x = 0x_1f + 0o17 + 0b1_0 + 1_000.5e-3j + .5 + 5. + 0_0 + 00.5\n", true},
        Case{"0123\n", false},
        Case{"1__0\n", false},
        Case{"0b102\n", false},
        Case{"1abc\n", false},
        Case{"x = 1if y else 2\n", true},
        Case{"s = rb'\\x00' Rb'' BR''\nt = u'' U'x'\n", true},
        Case{"b'caf\xc3\xa9'\n", false},
        Case{"'abc' b'def'\n", false},
        Case{"'\\x4'\n", false},
        Case{"'\\N{DASH}' '\\U0010FFFF'\n", true},
        Case{"'\\U00110000'\n", false},
        Case{"\xc3\xa9t\xc3\xa9 = \xe5\x90\x8d\xe5\x89\x8d = 1\n", true},
        Case{"x = 1 \xe2\x82\xac 2\n", false},
        Case{"if x:\n\tif y:\n\t\tpass\n\f\tz = 1\n", true},
        Case{"if x:\n        a\n\tb\n", false},
        Case{"if x:\n\t a\n        b\n", false},
        Case{"x = 1\r\ny = 2\rz = 3\n", true},
        Case{"x = (1 +\n     2) \\\n    + 3\n", true},
        Case{"x = 1 \\ 2\n", false},
        Case{"\xef\xbb\xbfx = 1\n", true},
        Case{"x = (]\n", false},
        Case{"x = )\n", false},
        Case{"print 'hello'\n", false},
        Case{"", true},
        Case{"# only a comment", true},
        Case{"\n\n   \n", true}));

}  // namespace
}  // namespace tessan::pysyntax
