#!/usr/bin/env python3
"""Regenerates tests/python/data/json_reader_cases.json, the table of JSON
texts with the reader's expected outcome, from the serde_json 1.0.87 oracle.

Needs cargo and Debian's librust-serde-json-dev (offline build, see
tools/oracles/serde_json_probe/.cargo/config.toml). Run from anywhere:

    python3 tools/oracles/gen_json_reader_cases.py

Each row holds the text (as "text", or as "hex" when it is not UTF-8), the
expected outcome ("ok" or the error description) and, where our reader
departs from that oracle on purpose, the oracle's own answer and the reason.
"""
import json
import pathlib
import subprocess

ROOT = pathlib.Path(__file__).resolve().parents[2]
PROBE_DIR = ROOT / "tools" / "oracles" / "serde_json_probe"
TABLE = ROOT / "tests" / "python" / "data" / "json_reader_cases.json"

NEST = 127  # the deepest nesting the reader accepts

CASES = [
    # EOF while parsing a list / an object / a string / a value
    "[1, 2", "[", "[1", "[[]", "{", '{"a"', '{"a":1', '{"a" ', '{"a":[1]',
    '"abc', '["a', '"\\', '"\\u12', '"\\ud800', '"\\ud800\\', '{"a\\',
    "", "   ", "\n\n", "[1,", '{"a":', "tru", "nul", "f", "-", "1.", "1e", "1e+",
    "1E-", '{"a":1,', "[1.",
    # expected `:`
    '{"a" 1}', '{"a",1}', '{\n  "a"\n  1\n}',
    # expected `,` or `]` / `,` or `}`
    "[1 2]", "[true false]", "[1}", "[[1] [2]]", '{"a":1 "b":2}', '{"a":1]',
    '{"a":{"b":1}"c":2}',
    # expected ident
    '{\n"a": tru}', "nul1", "fals", "trUe", "nulL", "[truex]", "nan",
    # expected value
    "x", "]", "}", "[,1]", "[1,,2]", '{"a":}', "\ufeff{}", "NaN", "Infinity",
    "'a'", "+1", ".5", "[-Infinity]", "// comment\n{}", "# comment\n{}", "\x00",
    "\u00a0{}",
    # invalid escape
    '{"a": "\\x"}', '"\\u12G4"', '"\\U0041"', "\"\\'\"", '"\\a"', '"\\ud800\\u12x4"',
    # invalid number
    "01", "-01", "-a", "1.x", "1ex", "1e+x", "[-]", "1.e5", "-.5", "[00]", "--1",
    # number out of range
    "1e999", "-1e400", "[1e309]", "1" + "0" * 400, "1.8e308", "9" * 400 + ".0",
    "1e99999999999", '{"a": 1.5e9999}', "0.1e310",
    # invalid unicode code point (bytes that are not UTF-8 inside a string)
    b'"\xff"', b'["a\xc3"]', b'{"k\xed\xa0\x80": 1}',
    # control character (\u0000-\u001F) found while parsing a string
    '"a\tb"', '"\x00"', '"line\nbreak"', '{"a\x1f": 1}', '["\r"]',
    # key must be a string
    "{1:2}", "{'a':1}", "{a:1}", '{"a":1,2:3}', "{,}", "{null:1}",
    # lone leading surrogate in hex escape
    '"\\udc00"', '"\\ud800\\u0041"', '"\\ud800\\ud800"', '"\\udfff"',
    # trailing comma
    '{"a": 1,}', "[1,]", "[1, ]", '{"a":1 , }', '{\n  "a": 1,\n  "b": [1, 2,]\n}',
    # trailing characters
    "{} x", "1 2", "[] ]", '"a""b"', "0x1F", "1.5.2", "true false", "{}{}", "nullx",
    "0 /* c */", "1\r\n2",
    # unexpected end of hex escape
    '"\\ud800"', '"\\ud800x"', '"\\ud800\\n"', '"\\udbff\\"',
    # recursion limit exceeded
    "[" * (NEST + 1) + "]" * (NEST + 1), '{"a":' * (NEST + 1) + "1" + "}" * (NEST + 1),
    '[{"a":' * 64 + "1" + "}]" * 64, "[" * 5000,
    # positions across lines and carriage returns
    '{\r\n"a" 1}', "[\n1,\n2\n", '\n\n  {"a": "\\q"}', '{\n"k": "\u00e9\u00e9" x}',
    # accepted texts
    "[]", "{}", " \t\r\n1 ", "-0", "-0.0e-0", "1E+2", "0e99999999999", "1e-99999999999",
    "18446744073709551615", "18446744073709551616", "-9223372036854775809", "1e308",
    "1.7976931348623157e308", "4.9e-324", "1e-400", "123.456e-789", "0.0000000000000000000000001e330",
    '"\\ud83d\\ude00"', '"\\u0000"', '["\\/", "\\b\\f\\n\\r\\t\\"\\\\"]', '"\u00e9\U0001f600"',
    '"\x7f"', '{"a":1,"a":2}', '{"b":1,"a":{"c":[true,false,null]},"b":"x"}',
    "[" * NEST + "]" * NEST, '{"a":' * NEST + "1" + "}" * NEST,
    '{"":""}', '"\\uDBFF\\uDFFF"',
]

# Where the reader departs from serde_json 1.0.87 on purpose: the text, the
# outcome the reader gives, and why.
OVERRIDES = {
    # That release accepts a dot without digits after an integer too long
    # for 64 bits; RFC 8259 requires a digit after the decimal point.
    "100000000000000000000.": (
        "EOF while parsing a value at line 1 column 22",
        "RFC 8259 requires a digit after the decimal point",
    ),
    "[100000000000000000000.]": (
        "invalid number at line 1 column 24",
        "RFC 8259 requires a digit after the decimal point",
    ),
}
CASES += list(OVERRIDES)


def encode(case):
    return case if isinstance(case, bytes) else case.encode("utf-8")


def run_oracle(texts):
    subprocess.run(["cargo", "build", "--release", "--quiet"], cwd=PROBE_DIR, check=True)
    probe = PROBE_DIR / "target" / "release" / "serde_json_probe"
    stdin = "".join(t.hex() + "\n" for t in texts)
    out = subprocess.run([str(probe)], input=stdin, capture_output=True, text=True, check=True).stdout
    answers = out.splitlines()
    assert len(answers) == len(texts)
    return [a.split("\t", 1)[1] if a.startswith("error\t") else "ok" for a in answers]


def main():
    texts = [encode(c) for c in CASES]
    assert len(set(texts)) == len(texts), "duplicate case"
    rows = []
    for case, text, oracle in zip(CASES, texts, run_oracle(texts)):
        row = {"hex": text.hex()} if isinstance(case, bytes) else {"text": case}
        if case in OVERRIDES:
            row["expected"], row["reason"] = OVERRIDES[case]
            row["serde_json"] = oracle
        else:
            row["expected"] = oracle
        rows.append(row)
    TABLE.write_text(json.dumps(rows, indent=1, ensure_ascii=True) + "\n")
    print(f"{len(rows)} cases written to {TABLE.relative_to(ROOT)}")


if __name__ == "__main__":
    main()
