"""Times scan() and analyze() on a library that holds no application: 700
Python modules that read environment variables, a `pyproject.toml` without
a web framework, and the same tree with a FastAPI application beside it.

    PYTHONPATH=build/<dir>/python python bench/library_variables.py [--modules 700] [--rounds 5]

The variable search reads an application's own modules; a library is no
application, so its scan should cost what listing and reading its
manifests cost, not what reading 700 modules costs. The second line gives
the cost of a project whose modules are all read, for scale. The last line
is one JSON object with the CPU medians.
"""

import argparse
import json
import pathlib
import tempfile

import tessan
from nested_chain import cpu_median

MODULE = '''"""Module {i} of the library."""
import os

TIMEOUT = int(os.getenv("LIB_TIMEOUT_{i}", "30"))


def configured(name):
    return os.environ.get(name)


class Client{i}:
    def __init__(self, base=None):
        self.base = base or os.environ["LIB_BASE_{i}"]
'''


def build(root, modules, application):
    (root / "pyproject.toml").write_text(
        '[project]\nname = "lib"\nversion = "1.0"\ndependencies = ["httpx"%s]\n'
        % (', "fastapi"' if application else "")
    )
    package = root / "src" / "lib"
    package.mkdir(parents=True)
    (package / "__init__.py").write_text("")
    for i in range(modules):
        (package / f"m{i:04}.py").write_text(MODULE.format(i=i))
    if application:
        (root / "main.py").write_text("from fastapi import FastAPI\napp = FastAPI()\n")
    files, contents = [], {}
    for path in sorted(root.rglob("*")):
        if path.is_file():
            data = path.read_bytes()
            relative = path.relative_to(root).as_posix()
            files.append({"path": relative, "size": len(data)})
            contents[relative] = data
    return files, contents


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--modules", type=int, default=700)
    parser.add_argument("--rounds", type=int, default=5)
    args = parser.parse_args()
    figures = {}
    for application in (False, True):
        with tempfile.TemporaryDirectory() as tmp:
            root = pathlib.Path(tmp)
            files, contents = build(root, args.modules, application)
            result = tessan.scan(str(root))
            assert bool(result.applications) == application
            scan_s = cpu_median(lambda: tessan.scan(str(root)), args.rounds)
            analyze_s = cpu_median(lambda: tessan.analyze(files, contents), args.rounds)
        label = "with-application" if application else "library"
        figures[label] = {"scan_cpu_ms": round(scan_s * 1000, 2), "analyze_cpu_ms": round(analyze_s * 1000, 2)}
        print(f"{label:17} {args.modules} modules  scan {scan_s * 1000:8.2f} ms  analyze {analyze_s * 1000:8.2f} ms",
              flush=True)
    print(json.dumps(figures))


if __name__ == "__main__":
    main()
