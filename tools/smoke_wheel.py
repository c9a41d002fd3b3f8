#!/usr/bin/env python3
"""Runs an installed wheel of tessan over the fixture repositories and writes
what it found as one JSON document, so that the output of a wheel on an
emulated machine (another architecture, another C library) can be compared
byte for byte with this machine's: the analysis is deterministic, so any
difference is a fault of the platform build (char signedness, the C
library's sorting, locale or directory order leaking into a result).

Every directory one or two levels below tests/python/fixtures is analysed
three ways: scan(), scan() without evidence, and the analyze() request loop
of a remote caller; the command line runs once in-process. Only the
standard library and the module are needed, so the interpreter under test
needs nothing installed but the wheel.

Usage: smoke_wheel.py INSTALL_DIR OUTPUT_JSON
"""

import io
import json
import os
import pathlib
import sys

REPO = pathlib.Path(__file__).resolve().parent.parent
FIXTURES = REPO / "tests" / "python" / "fixtures"


def repositories():
    found = [p for p in FIXTURES.glob("*") if p.is_dir()] + [p for p in FIXTURES.glob("*/*") if p.is_dir()]
    return sorted(found, key=lambda p: str(p).encode())


def main(install_dir, output):
    install_dir = pathlib.Path(install_dir).resolve()
    sys.path.insert(0, str(install_dir))
    sys.path.append(str(REPO / "tests" / "python"))
    import tessan
    import tessan.cli
    from support.request_loop import drive_tree, findings

    where = pathlib.Path(tessan._tessan.__file__).resolve()
    if install_dir not in where.parents:
        sys.exit(f"smoke_wheel.py: tessan was imported from {where}, not from {install_dir}")
    document = {"module": where.name, "repositories": {}}
    applications = 0
    for path in repositories():
        result = tessan.scan(str(path))
        outcome = drive_tree(path)
        applications += len(result.applications)
        document["repositories"][path.relative_to(FIXTURES).as_posix()] = {
            "scan": json.loads(result.to_json()),
            "scan_without_evidence": json.loads(result.to_json(evidence=False)),
            "analyze": findings(outcome.result),
            "analyze_calls": outcome.calls,
        }
    stdout, stderr = io.StringIO(), io.StringIO()
    status = tessan.cli.main(["scan", str(FIXTURES / "fullstack"), "--format", "report", "--color", "never"],
                             stdout=stdout, stderr=stderr, environ={})
    document["cli"] = {"status": status, "stdout": stdout.getvalue(), "stderr": stderr.getvalue()}
    if applications == 0 or status != 0:
        sys.exit(f"smoke_wheel.py: {applications} applications found, command line exit status {status}")
    pathlib.Path(output).write_text(json.dumps(document, indent=1, ensure_ascii=False) + "\n", encoding="utf-8")
    print(f"smoke_wheel.py: {where.name} on Python {sys.version.split()[0]} ({os.uname().machine}): "
          f"{len(document['repositories'])} repositories, {applications} applications", file=sys.stderr)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(*sys.argv[1:])
