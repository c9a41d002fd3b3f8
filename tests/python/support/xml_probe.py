"""Runs the test-only XML reader probe (tests/probes/xml_probe.cpp) that the
build puts beside the development package."""
import json
import pathlib
import subprocess
import sys

import pytest


def probe_path() -> pathlib.Path:
    for entry in sys.path:
        base = pathlib.Path(entry or ".").resolve()
        candidate = base.parent / "tessan_xml_probe"
        if (base / "tessan").is_dir() and candidate.exists():
            return candidate
    pytest.skip("tessan_xml_probe is not built (configure with -DTESSAN_TESTS=ON)")


def parse_texts(texts):
    """One outcome per text: ("ok", tree) with the tree as nested lists
    [name, [[key, value], ...], text, [children]], or ("error", message)."""
    payload = b"".join(b"%d\n" % len(t) + t for t in (x.encode() if isinstance(x, str) else x for x in texts))
    done = subprocess.run([str(probe_path())], input=payload, capture_output=True, check=True, timeout=120)
    lines = done.stdout.decode().split("\n")
    assert lines[-1] == "" and len(lines) == len(texts) + 1, "probe output out of step"
    out = []
    for line in lines[:-1]:
        status, _, rest = line.partition("\t")
        out.append((status, json.loads(rest) if status == "ok" else rest))
    return out
