"""Benchmark of the disk walk behind `tessan.scan`.

Generates a monorepo-like tree (packages with sources, per-package
node_modules, a root .venv, build output and logs that .gitignore files at
several levels exclude) and times, in one run and interleaved:

  scan   tessan.scan(DIR)
  find   find DIR -type f -printf '%s\\n'   (stats every file, no ignore rules)
  rg     rg --files -j1 DIR                (single-threaded gitignore-aware walk)

The last line printed is one JSON object with the medians and ratios.
Usage: python bench/walk.py [--runs N] [--keep DIR]
"""

import argparse
import json
import os
import pathlib
import resource
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

import tessan

PACKAGES = 300
SOURCE_DIRS = 5
FILES_PER_SOURCE_DIR = 30
NODE_MODULES_PER_PACKAGE = 60
VENV_FILES = 12000


def touch(path: pathlib.Path, content: str = "") -> None:
    path.write_text(content)


def generate(root: pathlib.Path) -> int:
    """Builds the tree; returns the number of regular files written."""
    count = 0

    def write(path: pathlib.Path, content: str = "") -> None:
        nonlocal count
        path.parent.mkdir(parents=True, exist_ok=True)
        touch(path, content)
        count += 1

    write(root / ".gitignore", "node_modules/\n.venv/\n*.log\n/tmp\n")
    write(root / "package.json", '{"name": "mono", "private": true, "workspaces": ["packages/*"]}\n')
    write(root / "pyproject.toml", '[project]\nname = "mono"\ndependencies = []\n')
    for p in range(PACKAGES):
        pkg = root / "packages" / f"pkg{p:03d}"
        if p % 2:
            write(pkg / "package.json", f'{{"name": "pkg{p}", "dependencies": {{"react": "18"}}}}\n')
        else:
            write(pkg / "pyproject.toml", f'[project]\nname = "pkg{p}"\ndependencies = ["flask"]\n')
        write(pkg / ".gitignore", "dist/\ncoverage/\n!keep.log\n")
        for d in range(SOURCE_DIRS):
            for f in range(FILES_PER_SOURCE_DIR):
                ext = ".py" if p % 2 == 0 else ".ts"
                write(pkg / "src" / f"mod{d}" / f"file{f}{ext}", "x = 1\n")
        for f in range(5):
            write(pkg / "dist" / f"bundle{f}.js")
            write(pkg / "coverage" / f"c{f}.json")
            write(pkg / "logs" / f"run{f}.log")
        write(pkg / "logs" / "keep.log")
        for f in range(NODE_MODULES_PER_PACKAGE):
            write(pkg / "node_modules" / f"dep{f % 6}" / f"index{f}.js")
    for f in range(VENV_FILES):
        write(root / ".venv" / "lib" / "site-packages" / f"pkg{f % 90}" / f"m{f}.py")
    for f in range(200):
        write(root / "tmp" / f"t{f}")
    return count


def cpu_seconds() -> float:
    """CPU time of this process and its finished children so far."""
    own = resource.getrusage(resource.RUSAGE_SELF)
    children = resource.getrusage(resource.RUSAGE_CHILDREN)
    return own.ru_utime + own.ru_stime + children.ru_utime + children.ru_stime


def timed(fn) -> tuple[float, float]:
    """Wall-clock and CPU seconds of one call."""
    cpu = cpu_seconds()
    start = time.perf_counter()
    fn()
    return time.perf_counter() - start, cpu_seconds() - cpu


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--keep", help="generate into this directory and keep it")
    args = parser.parse_args()
    if args.runs < 5:
        parser.error("--runs must be at least 5")
    rg = shutil.which("rg")
    if not rg:
        sys.exit("ripgrep (rg) is required: apt-get install ripgrep")

    base = pathlib.Path(args.keep) if args.keep else pathlib.Path(tempfile.mkdtemp(prefix="tessan-bench-"))
    root = base / "repo"
    try:
        if root.exists():
            shutil.rmtree(root)
        print(f"generating tree in {root} ...", flush=True)
        files = generate(root)
        print(f"{files} files written", flush=True)

        def run_scan():
            tessan.scan(str(root))

        def run_find():
            subprocess.run(["find", str(root), "-type", "f", "-printf", "%s\n"], stdout=subprocess.DEVNULL, check=True)

        def run_rg():
            subprocess.run([rg, "--files", "-j1", str(root)], stdout=subprocess.DEVNULL, check=True)

        candidates = {"scan": run_scan, "find": run_find, "rg": run_rg}
        for fn in candidates.values():  # warm the page cache and the module
            fn()
        times = {name: [] for name in candidates}
        cpus = {name: [] for name in candidates}
        for i in range(args.runs):
            for name, fn in candidates.items():
                wall, cpu = timed(fn)
                times[name].append(wall)
                cpus[name].append(cpu)
            print(
                f"run {i + 1}: "
                + ", ".join(f"{n} {times[n][-1] * 1000:.1f} ms (cpu {cpus[n][-1] * 1000:.1f} ms)" for n in candidates),
                flush=True,
            )
        med = {name: statistics.median(t) for name, t in times.items()}
        cpu_med = {name: statistics.median(t) for name, t in cpus.items()}
        print(f"load average: {os.getloadavg()[0]:.2f} on {os.cpu_count()} cpus", flush=True)
        # Wall-clock medians are the figures; CPU medians help read them on a
        # busy machine.
        print(json.dumps({
            "files": files,
            "scan_s": round(med["scan"], 4),
            "find_s": round(med["find"], 4),
            "rg_s": round(med["rg"], 4),
            "ratio_find": round(med["scan"] / med["find"], 3),
            "ratio_rg": round(med["scan"] / med["rg"], 3),
            "scan_cpu_s": round(cpu_med["scan"], 4),
            "find_cpu_s": round(cpu_med["find"], 4),
            "rg_cpu_s": round(cpu_med["rg"], 4),
        }))
    finally:
        if not args.keep:
            shutil.rmtree(base, ignore_errors=True)


if __name__ == "__main__":
    main()
