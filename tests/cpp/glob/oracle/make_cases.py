"""Prints the glob cases (dialect, pattern, path) that regenerate.sh feeds to
the oracle: every pattern of a dialect against every path of that dialect."""

PATH_PATTERNS = [
    "*.py", "src/*.py", "Main.py", "main.PY", "?.py", "a?c", "a", "x", "*", "?",
    "**", "**/", "**/**", "**/*.py", "**/main.py", "src/**", "src/**/app.py", "a/**/b",
    "src/**/*", "a/**/**/b", "a**", "**a", "a**b", "a/**b", "a**/b", "**/b/**",
    "[abc].py", "[!abc].py", "[^abc].py", "[a-c]x", "[A-C]x", "[]]x", "[!]]x",
    "[-a]x", "[a-]x", "[Z-a]x", "[z-a]x", "[a-", "[abc", "[", "[!", "[/]x", "[!a]x",
    "{a,b}.py", "src/{app,main}.py", "{**/b,x}", "{a,{b}}", "a{b", "a\\*b", "a\\",
    "a,b", "*.{py,pyw}", "{a,b}/**", ".hidden", "*hidden", "a/*/b", "*/*",
    "?/b", "src/*", "*.PY", "a/b/c", "[a-z]*", "?????????????????????????????x",
    "*a*a*a*a*a*a*a*a*a*a*b", "x{a,}y", "x{,a}y", "a}b", "x{}y",
]
PATH_PATHS = [
    "", "main.py", "Main.Py", "a.py", "A.PY", "b.py", "d.py", "ab.py", "src/main.py",
    "src/app.py", "src/pkg/app.py", "src/", "src", ".hidden", "x.hidden", "a", "ab",
    "abc", "aXc", "a/c", "a/b", "a/x/b", "a/x/y/b", "b", "x/b", "a/b/c", "a*b", "aab",
    "a,b", "x", "xy", "]x", "-x", "ax", "Ax", "bx", "dx", "_x", "zx", "Zx", "/x", "x/",
    "/b", "b/c", "app.pyw", "a.py/b", "y/b/z", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaac",
    "aaaaaaaaaaaaaaaaaaaaaaaaaaaaax", "xay", "x}y",
]

MEMBER_PATTERNS = ["./apps/*", "././apps/*", "apps/*", "Apps/*", "./", ".", "./*", "apps/[", "apps/**"]
MEMBER_PATHS = ["apps/api", "apps", "apps/api/x", "Apps/Web", ".", "", "x", ".hidden"]

WORKSPACE_PATTERNS = [
    "apps/*", "Apps/*", "apps", "apps/**", "**", "**/x", "apps/**/x", "apps/**/",
    "apps/***", "***", "a***b", "a**", "**a", "a/**b", "a**/b", "apps/?", "?", "*", "*/*",
    "**/*", "a/**/**/b", "apps/[ab]", "apps/[!ab]", "[!]]x", "[]]x", "[", "[!", "[a",
    "[!a", "[]]", "[!]", "[!a]x", "[a-z]x", "[A-Z]x", "[A-z]x", "[Z-a]x", "[z-a]x",
    "[a-Z]x", "[/]x", "[!a]/x", "{a,b}", ".x", "*x", "a\\b", "x[ab", "apps/[a-",
    "**/apps/**",
]
WORKSPACE_PATHS = [
    ".", "", "apps", "apps/a", "apps/b", "Apps/c", "apps/c", "apps/a/x", "apps/x", "x",
    "a/x", "a/b/x", "ax", "Ax", "bx", "]x", "_x", "zx", "Zx", "/x", "a/b", "a/x/b",
    "{a,b}", ".x", "a\\b", "apps/", "a/apps/b",
]

# Non-ASCII texts, where a character is more than one byte.
UNICODE_PATTERNS = ["?.py", "[é]", "[!a]", "é*", "*é", "É"]
UNICODE_PATHS = ["é.py", "é", "a", "éa", "aé", "É"]


def esc(s):
    return s.replace("\\", "\\\\").replace("\t", "\\t").replace("\n", "\\n")


def main():
    groups = [
        ("path", PATH_PATTERNS, PATH_PATHS),
        ("member", MEMBER_PATTERNS, MEMBER_PATHS),
        ("workspace", WORKSPACE_PATTERNS, WORKSPACE_PATHS),
        ("path", UNICODE_PATTERNS, UNICODE_PATHS),
        ("workspace", UNICODE_PATTERNS, UNICODE_PATHS),
    ]
    for dialect, patterns, paths in groups:
        for pattern in patterns:
            for path in paths:
                print(f"{dialect}\t{esc(pattern)}\t{esc(path)}")


if __name__ == "__main__":
    main()
