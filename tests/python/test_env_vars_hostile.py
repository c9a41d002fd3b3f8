"""Hostile sources for the variable search: inheritance that would double
the work per level, names that would copy a large constant per read, merges
that would grow with the square of the fields, budgets that end the search
with a diagnostic, and source files that are not UTF-8."""

import pytest

from test_env_vars import VITE_PACKAGE, analyze_all, env_of

HEAD = "from pydantic_settings import BaseSettings\n"
FASTAPI = {"requirements.txt": "fastapi\npydantic-settings\n", "main.py": "from fastapi import FastAPI\napp = FastAPI()\n"}


def analyzed(module, path="app/config.py", **extra):
    return analyze_all({**FASTAPI, path: module, **extra})


def codes(result, code):
    return [(d.path, d.message) for d in result.diagnostics if d.code == code]


def lattice(levels):
    """Two settings classes per level, each inheriting from both classes of
    the next level, the bases defined after the classes that name them."""
    out = [HEAD]
    for i in range(levels):
        out.append(f"class A{i}(A{i + 1}, B{i + 1}):\n    a{i}: str\nclass B{i}(A{i + 1}, B{i + 1}):\n    b{i}: str\n")
    out.append(f"class A{levels}(BaseSettings):\n    x: str\nclass B{levels}(BaseSettings):\n    y: str\n")
    return "".join(out)


@pytest.mark.parametrize("levels, first_level", [(30, 0), (40, 8)])
def test_an_inheritance_lattice_is_resolved_once_per_class(levels, first_level):
    # Every path from a class to BaseSettings is as long as its level's
    # distance from the last one: beyond 32 no settings class. Matched in
    # any case, the names are spelled upper case.
    env = env_of(analyzed(lattice(levels)))
    expected = {f"{p}{i}" for p in "AB" for i in range(first_level, levels)} | {"X", "Y"}
    assert set(env) == expected
    assert env["A29"].origin_symbol == "A29.a29"


def test_a_field_inherited_by_many_subclasses_is_one_record():
    fields = "".join(f"    f{i}: str\n" for i in range(200))
    subclasses = "".join(f"class S{i}(Base):\n    pass\n" for i in range(100))
    # A subclass with a prefix of its own gives the fields new names.
    result = analyzed(HEAD + "class Base(BaseSettings):\n" + fields + subclasses +
                      "class P(Base):\n    class Config:\n        env_prefix = 'P_'\n")
    env = env_of(result)
    assert len(env) == 400 and env["P_F7"].origin_symbol == "Base.f7"
    assert len(result.to_json()) < 400_000


def test_a_redeclared_field_keeps_its_place_and_takes_the_subclass_declaration():
    module = HEAD + ("class Base(BaseSettings):\n    a: str\n    b: str\n    c: str\n"
                     "class Mid(Base):\n    b: int = 1\n    d: str\n"
                     "class Sub(Mid):\n    class Config:\n        env_prefix = 'S_'\n")
    env = env_of(analyzed(module))
    subs = [(n, v.origin_symbol, v.value_kind, v.required) for n, v in env.items() if n.startswith("S_")]
    assert subs == [("S_A", "Base.a", "string", True), ("S_B", "Mid.b", "integer", False),
                    ("S_C", "Base.c", "string", True), ("S_D", "Mid.d", "string", True)]


LONG = "X" * 100_000
REFUSED = [
    # A long constant read many times is refused once, never copied per read.
    (f"import os\nA = '{LONG}'\n" + "os.getenv(A)\n" * 2000, "app/config.py",
     "`" + "X" * 40 + "\u2026` is longer than 256 bytes"),
    ("import os\nos.environ['A=B']\nos.getenv('')\n", "app/config.py", "`A=B` holds `=`"),
    ("import os\nos.getenv('B\tC')\n", "app/config.py", "`B\\x09C` holds a control character"),
    ("import os\nos.getenv('')\n", "app/config.py", "an empty name"),
    (HEAD + f"class S(BaseSettings):\n    class Config:\n        env_prefix = '{LONG}'\n" +
     "".join(f"    f{i}: str\n" for i in range(2000)), "app/config.py",
     "`" + "X" * 40 + "\u2026` is longer than 256 bytes"),
]


@pytest.mark.parametrize("module, path, message", REFUSED)
def test_names_no_environment_accepts_are_refused_with_one_diagnostic(module, path, message):
    result = analyzed(module, path)
    refused = codes(result, "TS602")
    assert refused and all(p == path for p, _ in refused)
    assert ("environment variable name refused: " + message) in [m for _, m in refused]
    assert len(refused) == len(set(refused)) <= 2
    assert not [n for n in env_of(result) if len(n) > 256 or "=" in n or not n]
    assert len(result.to_json()) < 20_000


def test_a_node_read_of_a_refused_name():
    result = analyze_all({"package.json": VITE_PACKAGE, "index.html": "", "src/main.js": "process.env['A=B'];\nprocess.env.OK;\n"})
    assert codes(result, "TS602") == [("src/main.js", "environment variable name refused: `A=B` holds `=`")]
    assert list(env_of(result)) == ["OK"]


def test_reads_beyond_the_file_budget_stop_with_a_diagnostic():
    module = "import os\n" + "".join(f"os.getenv('V{i}')\n" for i in range(10_050))
    result = analyzed(module)
    assert codes(result, "TS603") == [
        ("app/config.py", "analysis work budget reached: variable reads taken until 10000")]
    assert len(env_of(result)) == 10_000


def test_settings_merges_beyond_the_application_budget_stop_with_a_diagnostic():
    fields = "".join(f"    f{i}: str\n" for i in range(2000))
    subclasses = "".join(f"class S{i}(Base):\n    g{i}: str\n" for i in range(2100))
    result = analyzed(HEAD + "class Base(BaseSettings):\n" + fields + subclasses)
    assert codes(result, "TS603") == [
        (".", "analysis work budget reached: settings classes resolved until 4000000 field merges")]
    env = env_of(result)
    assert "F1999" in env and "G0" in env and "G2099" not in env


READ_BY_CODING = [
    # A declared single-byte coding is decoded: the module is used whole.
    (b"# -*- coding: latin-1 -*-\n# caf\xe9\nimport os\nfrom fastapi import FastAPI\n"
     b"app = FastAPI(title='d\xe9j\xe0')\nos.getenv('A')\n"),
    (b"#!/usr/bin/env python\n# vim: set fileencoding=cp1252 :\n# \x93quoted\x94\nimport os\n"
     b"from fastapi import FastAPI\napp = FastAPI()\nos.getenv('A')\n"),
    # Without a declaration, a byte that is not UTF-8 is replaced for the search.
    b"# caf\xe9\nimport os\nfrom fastapi import FastAPI\napp = FastAPI()\nos.getenv('A')\n",
]


@pytest.mark.parametrize("module", READ_BY_CODING)
def test_python_modules_are_read_as_the_interpreter_reads_them(module):
    result = analyze_all({"requirements.txt": "fastapi\n", "main.py": module})
    [app] = result.applications
    assert app.entrypoint is not None and app.entrypoint.as_string == "main:app"
    assert [v.names for v in app.env_vars] == [["A"]]
    assert not [d for d in result.diagnostics if d.code in ("TS103", "TS801")]
    assert result.completeness == "complete"


@pytest.mark.parametrize("header", [b"# coding: shift_jis\n", b"\xef\xbb\xbf# coding: latin-1\n"])
def test_a_module_that_cannot_be_decoded_is_named(header):
    module = header + b"import os\nfrom fastapi import FastAPI\napp = FastAPI()\nos.getenv('A')\n"
    result = analyze_all({"requirements.txt": "fastapi\n", "main.py": module})
    assert [p for p, _ in codes(result, "TS801")] == ["main.py"]
    assert result.completeness == "partial"


def test_a_node_source_with_a_latin1_byte_keeps_its_reads():
    source = b"// \xa9 2024 caf\xe9\nconst url = process.env.API_URL;\nconsole.log(import.meta.env.VITE_KEY);\n"
    result = analyze_all({"package.json": VITE_PACKAGE, "index.html": "", "index.js": source})
    assert sorted(env_of(result)) == ["API_URL", "VITE_KEY"]
    assert result.completeness == "complete"


@pytest.mark.parametrize("coding", ["latin-1", "cp1252", "iso-8859-15", "cp1251", "koi8-r", "iso8859_7", "mac-roman",
                                    "cp437"])
def test_names_in_a_declared_coding_read_as_python_decodes_them(coding):
    # CPython's codec is the oracle: each byte it defines, in a read's name.
    defined = []
    for byte in range(0x80, 0x100):
        try:
            defined.append((byte, bytes([byte]).decode(coding)))
        except UnicodeDecodeError:
            continue
    module = f"# -*- coding: {coding} -*-\nimport os\n".encode() + b"".join(
        b"os.getenv('V" + bytes([byte]) + b"')\n" for byte, _ in defined)
    result = analyze_all({"requirements.txt": "fastapi\n", "main.py": module})
    names = {v.names[0] for app in result.applications for v in app.env_vars}
    assert names == {"V" + char for _, char in defined if (ord(char) >= 0x20 and ord(char) != 0x7f)} - {
        "V" + char for _, char in defined if char in "'\\"}
