"""Runs the test-only probe of the Dockerfile and YAML engines
(tests/probes/deploy_probe.cpp) that the build puts beside the development
package."""
import json
import pathlib
import subprocess
import sys

import pytest


def probe_path() -> pathlib.Path:
    for entry in sys.path:
        base = pathlib.Path(entry or ".").resolve()
        candidate = base.parent / "tessan_deploy_probe"
        if (base / "tessan").is_dir() and candidate.exists():
            return candidate
    pytest.skip("tessan_deploy_probe is not built (configure with -DTESSAN_TESTS=ON)")


def run(mode, texts):
    """The engine's reading of each text (str or bytes), as a JSON value."""
    blobs = [t.encode() if isinstance(t, str) else t for t in texts]
    stdin = b"".join(str(len(b)).encode() + b"\n" + b for b in blobs)
    out = subprocess.run([str(probe_path()), mode], input=stdin, capture_output=True, check=True, timeout=120).stdout
    lines = out.decode("utf-8").split("\n")
    assert lines[-1] == "" and len(lines) == len(blobs) + 1, "probe output out of step"
    return [json.loads(line) for line in lines[:-1]]
