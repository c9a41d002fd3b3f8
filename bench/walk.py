"""Benchmark of `tessan.scan` against file listers, on corpora shaped like
real repositories (bench/corpus.py: real shapes, real file sizes and
contents, a small share of pruned or ignored output, .gitignore files at
several depths). Corpora are cached and reused (see corpus.py).

Contenders, timed in alternating rounds of one run:

  scan   tessan.scan(DIR), both ecosystems
  find   find DIR -type f -printf '%s %p\\n'      (stats every file, no ignore rules)
  rg1    rg --files -j1 --hidden --no-require-git DIR (same ignore files, one thread)
  rg     rg --files --hidden --no-require-git DIR     (same ignore files, all threads)

`--no-require-git` makes ripgrep honour the `.gitignore` files without a git
repository, so it lists the same file set the scan walks. CPU is user+sys:
of this process for scan (it works on the calling thread), of the finished
child for the others. Medians of the rounds are printed with the load
average at start and end; the last line is one JSON object with the figures
of every size, their ratios and the scan's CPU per file.

Usage: python bench/walk.py [--sizes 150000 [1400000 ...]] [--runs N] [--cache DIR] [--seed S]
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
import time

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import corpus  # noqa: E402

import tessan  # noqa: E402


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
        "find": command("find", str(root), "-type", "f", "-printf", "%s %p\n"),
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


def report_size(size: int, args, rg: str) -> dict:
    root, summary = corpus.corpus(size, args.seed, args.cache)
    load_start = os.getloadavg()
    print(f"corpus: {summary['files']} files, mean {summary['mean_size']} bytes, "
          f"{len(tessan.scan(str(root)).applications)} applications; load average {load_start[0]:.2f}", flush=True)
    wall, cpu = measure(contenders(root, rg), args.runs, str(size))
    load_end = os.getloadavg()
    for name in wall:
        print(f"{name:>5}: wall {wall[name]:.3f} s, cpu {cpu[name]:.3f} s", flush=True)
    files = summary["files"]
    row = {"files": files}
    for name in wall:
        row[f"{name}_cpu_s"], row[f"{name}_wall_s"] = round(cpu[name], 4), round(wall[name], 4)
    row.update({
        "ratio_find_cpu": round(cpu["scan"] / cpu["find"], 3),
        "ratio_rg1_cpu": round(cpu["scan"] / cpu["rg1"], 3),
        "ratio_rg_wall": round(wall["scan"] / wall["rg"], 3),
        "per_file_us": round(cpu["scan"] / files * 1e6, 3),
        "load_start": [round(x, 2) for x in load_start],
        "load_end": [round(x, 2) for x in load_end],
    })
    print(f"scan/find cpu {row['ratio_find_cpu']} (target <= 1.5), scan/rg1 cpu {row['ratio_rg1_cpu']} "
          f"(target < 1), scan cpu per file {row['per_file_us']} us; load average at end {load_end[0]:.2f} "
          f"on {os.cpu_count()} cpus", flush=True)
    return row


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--sizes", type=int, nargs="+", default=[150000],
                        help="corpus sizes in files; the scan's cost per file is compared across them")
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--cache", default=str(corpus.DEFAULT_CACHE), help="where corpora are kept and reused")
    args = parser.parse_args()
    if args.runs < 3:
        parser.error("--runs must be at least 3")
    rg = shutil.which("rg")
    if not rg:
        sys.exit("ripgrep (rg) is required: apt-get install ripgrep")
    rows = [report_size(size, args, rg) for size in sorted(args.sizes)]
    print(json.dumps({"runs": args.runs, "sizes": rows}))


if __name__ == "__main__":
    main()
