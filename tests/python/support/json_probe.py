"""Runs the test-only JSON reader probe (tests/probes/json_probe.cpp) that the
build puts beside the development package."""
import pathlib
import subprocess
import sys

import pytest


def probe_path() -> pathlib.Path:
    # A development build lays out <build>/python/tessan and puts the probe
    # in <build>; the package itself need not import for the probe to run.
    for entry in sys.path:
        base = pathlib.Path(entry or ".").resolve()
        candidate = base.parent / "tessan_json_probe"
        if (base / "tessan").is_dir() and candidate.exists():
            return candidate
    pytest.skip("tessan_json_probe is not built (configure with -DTESSAN_TESTS=ON)")


def _outcomes(stdout: str, count: int):
    lines = stdout.split("\n")
    assert lines[-1] == "" and len(lines) == count + 1, "probe output out of step"
    result = []
    for line in lines[:-1]:
        status, _, rest = line.partition("\t")
        assert status in ("ok", "error"), line
        result.append((status, rest))
    return result


def parse_texts(texts):
    """The reader's outcome for each bytes text: ("ok", value as JSON) or
    ("error", description)."""
    stdin = b"".join(str(len(t)).encode() + b"\n" + t for t in texts)
    out = subprocess.run([str(probe_path()), "-"], input=stdin, capture_output=True, check=True).stdout
    return _outcomes(out.decode("utf-8"), len(texts))


def parse_files(paths, batch=400):
    """The reader's outcome for each file."""
    result = []
    for i in range(0, len(paths), batch):
        chunk = [str(p) for p in paths[i : i + batch]]
        out = subprocess.run([str(probe_path()), *chunk], capture_output=True, check=True).stdout
        result += _outcomes(out.decode("utf-8"), len(chunk))
    return result
