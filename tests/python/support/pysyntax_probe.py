"""Runs the test-only Python-parser probe (tools/pysyntax_probe.cpp) that a
build with -DTESSAN_TESTS=ON puts beside the development package, and reads
the same facts from CPython's `ast` for comparison."""
import ast
import json
import os
import pathlib
import subprocess
import sys

STDLIB = pathlib.Path(os.__file__).parent


def probe_path(required=True):
    override = os.environ.get("TESSAN_PYSYNTAX_PROBE")
    if override:
        return pathlib.Path(override)
    for entry in sys.path:
        base = pathlib.Path(entry or ".").resolve()
        candidate = base.parent / "pysyntax_probe"
        if (base / "tessan").is_dir() and candidate.exists():
            return candidate
    if not required:
        return None
    import pytest

    pytest.skip("pysyntax_probe is not built (configure with -DTESSAN_TESTS=ON)")


def check_snippets(texts):
    """For each bytes text: (error count, first error offset, first message)."""
    stdin = b"".join(str(len(t)).encode() + b"\n" + t for t in texts)
    out = subprocess.run([str(probe_path()), "snippets"], input=stdin, capture_output=True, check=True).stdout
    lines = out.decode("utf-8").split("\n")
    assert len(lines) == len(texts) + 1, "probe output out of step"
    result = []
    for line in lines[:-1]:
        count, begin, message = line.split("\t", 2)
        result.append((int(count), int(begin), message))
    return result


def parse_files(paths):
    """The probe's JSON record (errors and module-level facts) per file."""
    stdin = "\n".join(str(p) for p in paths).encode()
    out = subprocess.run([str(probe_path()), "files"], input=stdin, capture_output=True, check=True).stdout
    return [json.loads(line) for line in out.decode("utf-8").splitlines()]


def stdlib_files():
    """Every .py file of the standard library (site-packages excluded)."""
    return sorted(p for p in STDLIB.rglob("*.py") if "site-packages" not in p.parts and p.is_file())


def ast_accepts(data: bytes) -> bool:
    try:
        ast.parse(data)
        return True
    except (SyntaxError, ValueError, MemoryError, RecursionError):
        return False


# ---- the module-level facts, as CPython's ast gives them


def describe(e, depth=0):
    if e is None or depth > 50:
        return "?"
    if isinstance(e, ast.Name):
        return e.id
    if isinstance(e, ast.Attribute):
        return describe(e.value, depth + 1) + "." + e.attr
    if isinstance(e, ast.Call):
        return describe(e.func, depth + 1) + "()"
    return "?"


def _bound(body, out):
    for s in body:
        if isinstance(s, (ast.FunctionDef, ast.AsyncFunctionDef, ast.ClassDef)):
            out.append(s.name)
        elif isinstance(s, ast.Assign):
            out.extend(t.id for t in s.targets if isinstance(t, ast.Name))
        elif isinstance(s, ast.AnnAssign):
            if isinstance(s.target, ast.Name):
                out.append(s.target.id)
        elif isinstance(s, ast.Import):
            out.extend(a.asname or a.name.split(".")[0] for a in s.names)
        elif isinstance(s, ast.ImportFrom):
            out.extend(a.asname or a.name for a in s.names if a.name != "*")
        elif isinstance(s, ast.If):
            _bound(s.body, out)
            _bound(s.orelse, out)
        elif isinstance(s, (ast.Try, getattr(ast, "TryStar", ast.Try))):
            _bound(s.body, out)
            for h in s.handlers:
                _bound(h.body, out)
            _bound(s.orelse, out)
            _bound(s.finalbody, out)


_KINDS = {
    "AsyncFunctionDef": "FunctionDef",
    "TryStar": "Try",
    "AsyncFor": "For",
    "AsyncWith": "With",
}


class Offsets:
    """ast positions (line, UTF-8 byte column) to byte offsets in the file."""

    def __init__(self, data: bytes):
        self.starts = [0]
        i = 0
        while i < len(data):
            c = data[i]
            if c == 0x0A or (c == 0x0D and data[i + 1 : i + 2] != b"\n"):
                self.starts.append(i + 1)
            i += 1
        self.bom = 3 if data.startswith(b"\xef\xbb\xbf") else 0

    def __call__(self, line, col):
        return self.starts[line - 1] + col + (self.bom if line == 1 else 0)


def ast_tree(data: bytes):
    """ast's tree of `data`, or None when CPython rejects it."""
    try:
        return ast.parse(data)
    except (SyntaxError, ValueError, MemoryError, RecursionError):
        return None


def ast_facts(data: bytes, tree=None):
    tree = tree if tree is not None else ast.parse(data)
    off = Offsets(data)
    bound, from_imports, imports, calls, defs, stmts = [], [], [], [], [], []
    _bound(tree.body, bound)
    for s in tree.body:
        kind = _KINDS.get(type(s).__name__, type(s).__name__)
        begin = off(s.lineno, s.col_offset)
        if getattr(s, "decorator_list", None):
            begin = None  # our range starts at the first decorator
        stmts.append([kind, begin, off(s.end_lineno, s.end_col_offset)])
        if isinstance(s, ast.ImportFrom):
            from_imports.extend([s.module or "", s.level, a.name, a.asname or ""] for a in s.names)
        elif isinstance(s, ast.Import):
            imports.extend([a.name, a.asname or ""] for a in s.names)
        elif isinstance(s, ast.Assign) and isinstance(s.value, ast.Call):
            f = s.value.func
            calls.append([[describe(t) for t in s.targets], describe(f),
                          off(f.lineno, f.col_offset), off(f.end_lineno, f.end_col_offset)])
        elif isinstance(s, (ast.FunctionDef, ast.AsyncFunctionDef)):
            returns = [describe(r.value) if r.value is not None else "" for r in s.body if isinstance(r, ast.Return)]
            defs.append([s.name, describe(s.returns) if s.returns is not None else "", returns,
                         isinstance(s, ast.AsyncFunctionDef)])
    return {"bound": bound, "from_imports": from_imports, "imports": imports, "calls": calls,
            "defs": defs, "stmts": stmts}


def our_facts(record):
    facts = {k: record[k] for k in ("bound", "from_imports", "imports", "calls", "defs", "stmts")}
    return facts
