"""The whole request loop of analyze() over a generated monorepo, against one
scan() of the same tree written to disk, in the same run.

The repository has more than 100,000 entries shaped like a real monorepo:
Node packages and Python services at several depths (package.json and
pyproject.toml), a few hundred .gitignore files at several depths, sources
8 to 12 path components deep, and ignored build output, logs and caches.

    PYTHONPATH=build/<dir>/python python bench/analyze.py [--keep DIR]

Measured:
  loop_s         the request loop from the bare inventory to status
                 "complete", answering every batch from memory
  max_call_s     the slowest single analyze() call of that loop
  scan_s         tessan.scan() of the tree on disk (best of three)
  build_input_s  building the inventory in Python with os.scandir (paths,
                 sizes and link flags of every entry)

The last line printed is one JSON object with entries, calls, loop_s,
max_call_s, scan_s, build_input_s, ratio_loop_scan (loop_s / scan_s) and
ratio_call_scan (max_call_s / scan_s). Targets: ratio_loop_scan at most 2,
ratio_call_scan at most 0.5. The machine's load disturbs wall-clock times;
compare ratios from one run.
"""

import argparse
import json
import os
import pathlib
import shutil
import sys
import tempfile
import time

import tessan

SCOPES = 16
PACKAGES_PER_SCOPE = 20
SERVICES = 60
FEATURES = 4
FILES_PER_LEAF = 16

ROOT_GITIGNORE = b"node_modules/\n*.log\n.cache/\ncoverage/\n*.tsbuildinfo\n"
PACKAGE_GITIGNORE = b"dist/\n*.local\n!keep.local\n/tmp/\nsrc/**/generated/\n"
SERVICE_GITIGNORE = b"__pycache__/\n*.pyc\n/build/\n.env\n"
FEATURE_GITIGNORE = b"*.snap\n!important.snap\n"
SOURCE = b"export const value = 1;\n"
PYSOURCE = b"VALUE = 1\n"


def package_json(name, deps):
    body = {"name": name, "version": "1.0.0", "dependencies": deps, "scripts": {"build": "vite build"}}
    return json.dumps(body).encode()


def fill(files, leaves, name, data):
    """FILES_PER_LEAF files named `name` (with the index) in each leaf."""
    for leaf in leaves:
        for i in range(FILES_PER_LEAF):
            files[f"{leaf}/{name.format(i)}"] = data


def generate():
    """path -> bytes of every file of the repository."""
    files = {
        ".gitignore": ROOT_GITIGNORE,
        "package.json": json.dumps({"name": "mono", "private": True, "workspaces": ["packages/*/*"]}).encode(),
        ".nvmrc": b"20\n",
        ".python-version": b"3.12\n",
    }
    for s in range(SCOPES):
        for p in range(PACKAGES_PER_SCOPE):
            base = f"packages/scope{s:02d}/pkg{p:02d}"
            deps = {"react": "^18", "vite": "^5"} if p % 3 == 0 else {"lodash": "^4"}
            files[f"{base}/package.json"] = package_json(f"@s{s}/p{p}", deps)
            files[f"{base}/.gitignore"] = PACKAGE_GITIGNORE
            files[f"{base}/vite.config.ts"] = b"export default {}\n"
            files[f"{base}/dist/index.js"] = SOURCE
            files[f"{base}/debug.log"] = b"x\n"
            for f in range(FEATURES):
                feature = f"{base}/src/features/f{f}"
                if f == 0:
                    files[f"{feature}/.gitignore"] = FEATURE_GITIGNORE
                leaves = (f"{feature}/components/c{c}/widgets/w{w}" for c in range(2) for w in range(2))
                fill(files, leaves, "file{}.ts", SOURCE)
                files[f"{feature}/generated/out.ts"] = SOURCE
            # A nested example app two levels further down.
            if p % 10 == 0:
                files[f"{base}/examples/demo/package.json"] = package_json("demo", {"vue": "^3"})
    for v in range(SERVICES):
        base = f"services/team{v % 5}/svc{v:02d}"
        files[f"{base}/pyproject.toml"] = (
            f'[project]\nname = "svc{v}"\nrequires-python = ">=3.11"\ndependencies = ["fastapi", "uvicorn"]\n'
        ).encode()
        files[f"{base}/.gitignore"] = SERVICE_GITIGNORE
        files[f"{base}/app/__init__.py"] = b""
        files[f"{base}/app/main.py"] = b"from fastapi import FastAPI\napp = FastAPI()\n"
        leaves = (f"{base}/src/svc{v}/domain/m{m}/layer/d{d}" for m in range(6) for d in range(4))
        fill(files, leaves, "mod{}.py", PYSOURCE)
        files[f"{base}/build/lib/x.py"] = PYSOURCE
    # Dependency trees a caller lists and the module prunes.
    for n in range(2000):
        files[f"node_modules/dep{n % 400}/lib/f{n}.js"] = SOURCE
    return files


def write_tree(root, files):
    for path, data in files.items():
        full = root / path
        full.parent.mkdir(parents=True, exist_ok=True)
        full.write_bytes(data)


def build_input(root):
    """The inventory of the tree as a caller builds it with os.scandir."""
    entries = []
    stack = [(str(root), "")]
    while stack:
        directory, prefix = stack.pop()
        with os.scandir(directory) as it:
            for entry in it:
                rel = prefix + entry.name
                if entry.is_symlink():
                    entries.append({"path": rel, "size": 0, "is_symlink": True})
                elif entry.is_dir(follow_symlinks=False):
                    stack.append((entry.path, rel + "/"))
                else:
                    entries.append({"path": rel, "size": entry.stat(follow_symlinks=False).st_size})
    return entries


def run_loop(inventory, available):
    contents = {}
    calls = 0
    max_call = 0.0
    start = time.perf_counter()
    while True:
        call_start = time.perf_counter()
        result = tessan.analyze(inventory, contents)
        max_call = max(max_call, time.perf_counter() - call_start)
        calls += 1
        if result.status == "complete":
            break
        for request in result.file_requests:
            contents[request.path] = available.get(request.path)
    return time.perf_counter() - start, max_call, calls, result


def best_of(n, fn):
    best, value = None, None
    for _ in range(n):
        start = time.perf_counter()
        value = fn()
        elapsed = time.perf_counter() - start
        best = elapsed if best is None else min(best, elapsed)
    return best, value


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--keep", help="write the tree here and keep it (default: a temporary directory)")
    args = parser.parse_args()
    available = generate()
    root = pathlib.Path(args.keep) if args.keep else pathlib.Path(tempfile.mkdtemp(prefix="tessan-bench-"))
    try:
        write_tree(root, available)
        build_s, inventory = best_of(3, lambda: build_input(root))
        inventory.sort(key=lambda e: e["path"])
        scan_s, scanned = best_of(3, lambda: tessan.scan(str(root)))
        loop_s, max_call_s, calls, result = run_loop(inventory, available)
    finally:
        if not args.keep:
            shutil.rmtree(root, ignore_errors=True)
    print(
        f"applications: loop {len(result.applications)} scan {len(scanned.applications)}; "
        f"load average {os.getloadavg()[0]:.2f}",
        file=sys.stderr,
    )
    print(json.dumps({
        "entries": len(inventory),
        "calls": calls,
        "loop_s": round(loop_s, 3),
        "max_call_s": round(max_call_s, 3),
        "scan_s": round(scan_s, 3),
        "build_input_s": round(build_s, 3),
        "ratio_loop_scan": round(loop_s / scan_s, 2),
        "ratio_call_scan": round(max_call_s / scan_s, 2),
    }))


if __name__ == "__main__":
    main()
