"""Benchmark of `tessan.scan` on a monorepo-shaped tree against file listers.

The corpus is many workspace roots side by side in one tree. Each root is a
pnpm workspace of a few hundred packages (with negated `**` patterns and a
lock file), a Python project with its documentation and tests, `.gitignore`
files at several levels, and a small share of pruned or ignored directories
(`node_modules`, `.venv`, `dist`, logs) as real repositories have: well under
10% of the files. Corpora are cached under --cache and reused when their
shape is unchanged.

Contenders, timed in alternating rounds of one run:

  scan   tessan.scan(DIR), both ecosystems
  find   find DIR -type f -printf '%s\\n'            (stats every file, no ignore rules)
  rg1    rg --files -j1 --hidden --no-require-git DIR (same ignore files, one thread)
  rg     rg --files --hidden --no-require-git DIR     (same ignore files, all threads)

`--no-require-git` makes ripgrep honour the `.gitignore` files without a git
repository, so it lists the same file set the scan walks. CPU and wall
medians are printed; the last line is one JSON object with the figures and
ratios, and `per_file_us_large` from a corpus --large-factor times larger.

Usage: python bench/walk.py [--cache DIR] [--roots N] [--runs N] [--large-factor K]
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

PACKAGES_PER_ROOT = 300
APPS_PER_ROOT = 4
SHAPE_VERSION = 1  # bump when the generator changes, to rebuild cached corpora

PNPM_WORKSPACE = """packages:
  - "packages/*"
  - "apps/*"
  - "!**/test/**"
  - "!**/.vercel/**"
  - "!**/fixtures/**"
"""
ROOT_GITIGNORE = "node_modules/\n.venv/\ndist/\ncoverage/\n*.log\n.env\n"
PACKAGE_GITIGNORE = "*.tmp\n!keep.tmp\n.turbo/\n"


class Writer:
    def __init__(self) -> None:
        self.count = 0

    def __call__(self, path: pathlib.Path, content: str = "") -> None:
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(content)
        self.count += 1


def generate_root(root: pathlib.Path, index: int, write: Writer) -> None:
    """One workspace root: a pnpm workspace and a Python project."""
    write(root / ".gitignore", ROOT_GITIGNORE)
    write(root / "package.json", f'{{"name": "mono{index}", "private": true, "packageManager": "pnpm@9.1.0"}}\n')
    write(root / "pnpm-workspace.yaml", PNPM_WORKSPACE)
    write(root / "pnpm-lock.yaml", "lockfileVersion: '9.0'\n")
    write(root / "README.md", "# mono\n")
    for p in range(PACKAGES_PER_ROOT):
        pkg = root / "packages" / f"pkg{p:03d}"
        deps = '"react": "18.3.1", "typescript": "5.4.0"' if p % 3 else '"lodash": "4.17.21"'
        write(pkg / "package.json", f'{{"name": "@mono/pkg{p}", "version": "1.0.0", "dependencies": {{{deps}}}}}\n')
        write(pkg / "tsconfig.json", '{"extends": "../../tsconfig.base.json"}\n')
        write(pkg / "README.md", f"# pkg{p}\n")
        if p % 4 == 0:
            write(pkg / ".gitignore", PACKAGE_GITIGNORE)
        for f in range(8):
            write(pkg / "src" / f"mod{f}.ts", f"export const x{f} = {f};\n")
        for f in range(3):
            write(pkg / "src" / "components" / f"Comp{f}.tsx", "export default () => null;\n")
        if p % 10 == 0:
            write(pkg / "test" / "fixtures" / "package.json", '{"name": "fixture"}\n')
            write(pkg / "dist" / "index.js", "")  # ignored by the root .gitignore
            write(pkg / "build.log", "")  # ignored
    for a in range(APPS_PER_ROOT):
        app = root / "apps" / f"app{a}"
        write(app / "package.json", '{"name": "app%d", "scripts": {"build": "vite build"}, '
              '"dependencies": {"react": "18"}, "devDependencies": {"vite": "5"}}\n' % a)
        write(app / "vite.config.ts", "export default {};\n")
        write(app / "index.html", "<html></html>\n")
        for f in range(20):
            write(app / "src" / f"page{f}.tsx", "export default () => null;\n")
        write(app / ".vercel" / "package.json", '{"name": "deploy-output"}\n')
    py = root / "server"
    write(py / "pyproject.toml", f'[project]\nname = "server{index}"\ndependencies = ["fastapi", "uvicorn"]\n')
    write(py / "app" / "main.py", "from fastapi import FastAPI\napp = FastAPI()\n")
    for f in range(60):
        write(py / "app" / f"module{f}.py", "X = 1\n")
    for f in range(40):
        write(py / "tests" / f"test_{f}.py", "def test(): pass\n")
    for f in range(120):
        write(py / "docs" / f"page{f}.rst", "Title\n=====\n")
    # Pruned or ignored, a few percent of the files.
    for f in range(60):
        write(root / "node_modules" / f"dep{f % 12}" / f"index{f}.js", "")
    for f in range(40):
        write(py / ".venv" / "lib" / "site-packages" / f"m{f % 8}" / f"f{f}.py", "")


def corpus(cache: pathlib.Path, roots: int) -> tuple[pathlib.Path, int]:
    """Builds (or reuses) the corpus of `roots` workspace roots."""
    tree = cache / f"walk-v{SHAPE_VERSION}-{roots}"
    stamp = tree / ".complete"
    if stamp.exists():
        return tree / "repo", int(stamp.read_text())
    if tree.exists():
        shutil.rmtree(tree)
    print(f"generating {roots} workspace roots in {tree} ...", flush=True)
    write = Writer()
    for r in range(roots):
        generate_root(tree / "repo" / f"root{r:03d}", r, write)
    stamp.write_text(str(write.count))
    return tree / "repo", write.count


def cpu_seconds() -> float:
    """CPU time of this process (all its threads) and its finished children."""
    own = resource.getrusage(resource.RUSAGE_SELF)
    children = resource.getrusage(resource.RUSAGE_CHILDREN)
    return own.ru_utime + own.ru_stime + children.ru_utime + children.ru_stime


def timed(fn) -> tuple[float, float]:
    """Wall-clock and CPU seconds of one call."""
    cpu = cpu_seconds()
    start = time.perf_counter()
    fn()
    return time.perf_counter() - start, cpu_seconds() - cpu


def contenders(root: pathlib.Path, rg: str) -> dict:
    def command(*args):
        return lambda: subprocess.run(args, stdout=subprocess.DEVNULL, check=True)

    return {
        "scan": lambda: tessan.scan(str(root)),
        "find": command("find", str(root), "-type", "f", "-printf", "%s\n"),
        "rg1": command(rg, "--files", "-j1", "--hidden", "--no-require-git", str(root)),
        "rg": command(rg, "--files", "--hidden", "--no-require-git", str(root)),
    }


def measure(candidates: dict, runs: int, label: str) -> tuple[dict, dict]:
    """Median wall and CPU seconds of each contender over alternating rounds."""
    for fn in candidates.values():  # warm the page cache and the module
        fn()
    walls = {name: [] for name in candidates}
    cpus = {name: [] for name in candidates}
    for i in range(runs):
        for name, fn in candidates.items():
            wall, cpu = timed(fn)
            walls[name].append(wall)
            cpus[name].append(cpu)
        print(f"{label} round {i + 1}: "
              + ", ".join(f"{n} {walls[n][-1]:.3f} s (cpu {cpus[n][-1]:.3f} s)" for n in candidates), flush=True)
    return ({n: statistics.median(t) for n, t in walls.items()}, {n: statistics.median(t) for n, t in cpus.items()})


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--cache", help="keep generated corpora here and reuse them (default: a temporary directory)")
    parser.add_argument("--roots", type=int, default=20, help="workspace roots in the corpus (about 5,000 files each)")
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--large-factor", type=int, default=10,
                        help="size of the corpus for per_file_us_large, in multiples of --roots (0: skip)")
    parser.add_argument("--large-runs", type=int, default=3)
    args = parser.parse_args()
    if args.runs < 3:
        parser.error("--runs must be at least 3")
    rg = shutil.which("rg")
    if not rg:
        sys.exit("ripgrep (rg) is required: apt-get install ripgrep")

    cache = pathlib.Path(args.cache) if args.cache else pathlib.Path(tempfile.mkdtemp(prefix="tessan-bench-"))
    cache.mkdir(parents=True, exist_ok=True)
    try:
        root, files = corpus(cache, args.roots)
        print(f"corpus: {files} files written, {len(tessan.scan(str(root)).applications)} applications", flush=True)
        wall, cpu = measure(contenders(root, rg), args.runs, "small")
        for name in wall:
            print(f"{name:>5}: wall {wall[name]:.3f} s, cpu {cpu[name]:.3f} s", flush=True)
        per_file_large = None
        if args.large_factor > 0:
            large_root, large_files = corpus(cache, args.roots * args.large_factor)
            large_wall, large_cpu = measure({"scan": lambda: tessan.scan(str(large_root))}, args.large_runs, "large")
            per_file_large = large_cpu["scan"] / large_files * 1e6
            print(f"large corpus: {large_files} files, scan wall {large_wall['scan']:.3f} s, "
                  f"cpu {large_cpu['scan']:.3f} s", flush=True)
        load = os.getloadavg()
        print(f"load average: {load[0]:.2f} {load[1]:.2f} {load[2]:.2f} on {os.cpu_count()} cpus", flush=True)
        per_file_small = cpu["scan"] / files * 1e6
        print(json.dumps({
            "files": files,
            "scan_cpu_s": round(cpu["scan"], 4),
            "scan_wall_s": round(wall["scan"], 4),
            "find_cpu_s": round(cpu["find"], 4),
            "rg1_cpu_s": round(cpu["rg1"], 4),
            "rg_wall_s": round(wall["rg"], 4),
            "ratio_find_cpu": round(cpu["scan"] / cpu["find"], 3),
            "ratio_rg1_cpu": round(cpu["scan"] / cpu["rg1"], 3),
            "ratio_rg_wall": round(wall["scan"] / wall["rg"], 3),
            "per_file_us_small": round(per_file_small, 3),
            "per_file_us_large": None if per_file_large is None else round(per_file_large, 3),
        }))
    finally:
        if not args.cache:
            shutil.rmtree(cache, ignore_errors=True)


if __name__ == "__main__":
    main()
