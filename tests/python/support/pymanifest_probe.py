"""Runs the test-only Python manifest probe (tests/probes/pymanifest_probe.cpp)
that the build puts beside the development package."""
import importlib.util
import pathlib
import subprocess

import pytest


def probe_path() -> pathlib.Path:
    # Located through the package directory without importing it, so the
    # probe runs even while the extension itself does not load.
    spec = importlib.util.find_spec("tessan")
    if spec is None or not spec.submodule_search_locations:
        pytest.skip("the tessan development package is not on the path")
    # <build>/python/tessan → <build>/tessan_pymanifest_probe
    package_dir = pathlib.Path(list(spec.submodule_search_locations)[0]).resolve()
    path = package_dir.parents[1] / "tessan_pymanifest_probe"
    if not path.exists():
        pytest.skip("tessan_pymanifest_probe is not built (configure with -DTESSAN_TESTS=ON)")
    return path


_ESCAPES = {"\\": "\\", "t": "\t", "n": "\n", "r": "\r"}


def _unescape(field: str) -> str:
    out, i = [], 0
    while i < len(field):
        if field[i] == "\\" and i + 1 < len(field):
            out.append(_ESCAPES[field[i + 1]])
            i += 2
        else:
            out.append(field[i])
            i += 1
    return "".join(out)


def _outcomes(stdout: bytes, count: int):
    lines = stdout.decode("utf-8").split("\n")
    assert lines[-1] == "" and len(lines) == count + 1, "probe output out of step"
    return [tuple(_unescape(f) for f in line.split("\t")) for line in lines[:-1]]


def run(mode: str, texts):
    """One tuple of fields per text (str or bytes): the status first."""
    data = [t.encode("utf-8") if isinstance(t, str) else t for t in texts]
    stdin = b"".join(str(len(t)).encode() + b"\n" + t for t in data)
    out = subprocess.run([str(probe_path()), mode, "-"], input=stdin, capture_output=True, check=True).stdout
    return _outcomes(out, len(data))


def run_files(mode: str, paths, batch=300):
    results = []
    for i in range(0, len(paths), batch):
        chunk = [str(p) for p in paths[i : i + batch]]
        out = subprocess.run([str(probe_path()), mode, *chunk], capture_output=True, check=True).stdout
        results += _outcomes(out, len(chunk))
    return results
