"""The TOML reader's accept/reject verdict against Python's `tomllib`, over
every TOML document on this machine and a table of hand-made ones, and its
behaviour on documents nested too deep for any recursive reader."""
import os
import pathlib
import sys
import tomllib

import pytest

from support import pymanifest_probe

# Installed software only: scratch folders (/tmp, other checkouts) hold
# documents that tests generate, some nested deeper than tomllib can recurse.
_CORPUS_ROOTS = sorted({sys.base_prefix, sys.prefix, "/usr/lib", "/usr/share", "/usr/local/lib"})


def _corpus():
    names = {"Pipfile", "pyproject.toml"}
    build_dir = pathlib.Path(__file__).resolve().parents[2] / "build"
    found = []
    for top in _CORPUS_ROOTS:
        for dirpath, dirnames, filenames in os.walk(top):
            if pathlib.Path(dirpath).is_relative_to(build_dir):
                dirnames[:] = []
                continue
            for name in filenames:
                if name.endswith(".toml") or name in names:
                    path = os.path.join(dirpath, name)
                    if os.path.isfile(path) and os.path.getsize(path) <= 2 * 1024 * 1024:
                        found.append(path)
    return sorted(set(found))


def _tomllib_accepts(data: bytes) -> bool:
    try:
        tomllib.loads(data.decode("utf-8"))
        return True
    except (tomllib.TOMLDecodeError, UnicodeDecodeError, RecursionError):
        return False


def test_every_toml_document_on_this_machine():
    paths = _corpus()
    assert len(paths) > 20, "expected a corpus of installed TOML files"
    results = pymanifest_probe.run_files("toml", paths)
    disagreements = []
    for path, got in zip(paths, results):
        with open(path, "rb") as f:
            expected = _tomllib_accepts(f.read())
        if expected != (got[0] == "ok"):
            disagreements.append((path, expected, got))
    assert disagreements == []


HAND_MADE = [
    # valid documents that stress the lexer
    b'a = "x # not a comment"\n',
    b"a = '''\nmulti [ { line\n'''\n",
    b'a = """\\\n  continued"""\n',
    b'"quoted.key" = 1\n[a."b.c".d]\ne = [1, [2, [3]], {x = {y = 1}}]\n',
    b"[[fruits]]\nname = 'apple'\n[[fruits]]\nname = 'pear'\n",
    b"a = 1979-05-27T07:32:00Z\nb = 07:32:00\nc = 1979-05-27\nd = 1979-05-27 07:32:00\n",
    b"a = inf\nb = -nan\nc = 0x_ff\nd = 1_000\n",
    b"a = 0xff\nb = 0o17\nc = 0b1010\nd = 1e10\ne = +1.5\n",
    b"a.b.c = 1\na.b.d = 2\n",
    b"a = [\n  1,\n  2, # comment\n]\n",
    b"\xef\xbb\xbfa = 1\n",  # byte order mark: refused by tomllib
    b"",
    b"# only a comment",
    b"a = 1\r\nb = 2\r\n",
    # invalid documents
    b"a = 1\na = 2\n",
    b"[a]\n[a]\n",
    b"a = \n",
    b"= 1\n",
    b"a = 1 b = 2\n",
    b'a = "unterminated\n',
    b"a = '''never closed\n",
    b"a = [1, 2\n",
    b"a = {x = 1,}\n",
    b"a = {x = 1\n, y = 2}\n",
    b"a = 01\n",
    b"a = 1.\n",
    b"a = .1\n",
    b"a = 1979-13-27\n",
    b"a = tru\n",
    b'a = "\\q"\n',
    b'a = "\\uD800"\n',
    b"a = 1\n[a.b]\n",
    b"a.b = 1\na = 2\n",
    b"[a]\nb = 1\n[a.b.c]\n[[a.b]]\n",
    b"a = { b = 1 }\n[a.c]\n",
    b"[ a b ]\n",
    b"a = \"x\x01\"\n",
    b"a = 1 # bell \x07\n",
    b"a = 1\n\xff\n",
    b"key with space = 1\n",
    b"a = [1,,2]\n",
    b"[[a]]\n[a]\n",
    b"a = 1\n\n]\n",
]


# TOML 1.0 requires an error for an integer that does not fit in 64 bits;
# tomllib accepts any size. The reader keeps to TOML 1.0.
TOML_OVER_TOMLLIB = [b"a = 9223372036854775808\n", b"a = -9223372036854775809\n"]


@pytest.mark.parametrize("data", TOML_OVER_TOMLLIB)
def test_integers_beyond_64_bits_are_refused_as_toml_requires(data):
    assert _tomllib_accepts(data)
    [got] = pymanifest_probe.run("toml", [data])
    assert got[0] == "error" and "64 bits" in got[1]


@pytest.mark.parametrize("index", range(len(HAND_MADE)))
def test_hand_made_documents(index):
    data = HAND_MADE[index]
    [got] = pymanifest_probe.run("toml", [data])
    assert (got[0] == "ok") == _tomllib_accepts(data), (data, got)


def _nested(depth):
    return {
        "arrays": b"a = " + b"[" * depth + b"]" * depth + b"\n",
        "inline tables": b"a = " + b"{b = " * depth + b"1" + b"}" * depth + b"\n",
        "dotted keys": b".".join([b"k"] * depth) + b" = 1\n",
        "table header": b"[" + b".".join([b"k"] * depth) + b"]\n",
        "array of tables header": b"[[" + b".".join([b"k"] * depth) + b"]]\n",
        "mixed": b"[" + b".".join([b"k"] * depth) + b"]\nx." + b".".join([b"k"] * depth) + b" = " + b"[" * depth + b"]" * depth,
    }


@pytest.mark.parametrize("shape", sorted(_nested(1)))
def test_deep_nesting_is_a_parse_error_not_a_crash(shape):
    [got] = pymanifest_probe.run("toml", [_nested(100_000)[shape]])
    assert got[0] == "error" and "nested deeper than" in got[1]


@pytest.mark.parametrize("shape", sorted(_nested(1)))
def test_moderate_nesting_is_accepted(shape):
    [got] = pymanifest_probe.run("toml", [_nested(30)[shape]])
    assert got == ("ok",)


def test_nesting_inside_strings_and_comments_does_not_count():
    data = b'a = "' + b"[" * 5000 + b'"\nb = 1 # ' + b"{" * 5000 + b"\nc = '''" + b"[" * 5000 + b"'''\n"
    assert _tomllib_accepts(data)
    [got] = pymanifest_probe.run("toml", [data])
    assert got == ("ok",)
