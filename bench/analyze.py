"""The whole request loop of analyze() against one scan() of the same tree,
on corpora shaped like real repositories (bench/corpus.py) of several sizes.

For each size the loop starts from the bare inventory (paths and sizes of
every file, as a caller lists them, no hints) and answers every file request
with the bytes on disk until status is "complete". Contenders, alternating
within each round, medians of the rounds:

  scan       tessan.scan(tree)
  loop       the request loop with the inventory as a list of dicts
  inventory  the same loop with tessan.Inventory(files), built once per
             loop and counted in it (only when the module has Inventory)

Loop CPU and wall are those of the analyze() calls (and of building the
Inventory); reading the requested files from disk is the caller's cost and
is reported apart (answer_cpu_s). CPU is this process's (the module works
on the calling thread).

    PYTHONPATH=build/<dir>/python python bench/analyze.py [--sizes 10000 50000 150000]
        [--rounds 3] [--seed 1] [--cache DIR]

Targets printed beside the figures: loop at most 2x scan CPU at every size,
the ratio not growing with size (largest / smallest ratio within 1.3), at
most 20 calls at the largest size. The load average is printed at the start
and end of each size; the machine's load disturbs wall times more than CPU.
The last line is one JSON object with every figure.
"""

import argparse
import json
import os
import pathlib
import statistics
import sys
import time

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import corpus  # noqa: E402

import tessan  # noqa: E402

MAX_LOOP_RATIO = 2.0
MAX_RATIO_GROWTH = 1.3
MAX_CALLS = 20


def list_inventory(tree):
    """[{"path", "size"}] of every file below `tree`, in path order (a caller
    lists everything; the module prunes)."""
    entries = []
    for dirpath, dirnames, filenames in os.walk(tree):
        dirnames.sort()
        rel = os.path.relpath(dirpath, tree)
        prefix = "" if rel == "." else rel.replace(os.sep, "/") + "/"
        for name in sorted(filenames):
            st = os.lstat(os.path.join(dirpath, name))
            entries.append({"path": prefix + name, "size": st.st_size})
    entries.sort(key=lambda e: e["path"].encode())
    return entries


def run_loop(tree, files, make_inventory=None):
    """Drives analyze() to "complete". Returns the figures and the last result."""
    cpu = wall = answer_cpu = max_call_wall = max_call_cpu = 0.0
    calls = requested = 0
    c0, w0 = time.process_time(), time.perf_counter()
    inventory = make_inventory(files) if make_inventory else files
    cpu += time.process_time() - c0
    wall += time.perf_counter() - w0
    contents = {}
    while True:
        c0, w0 = time.process_time(), time.perf_counter()
        result = tessan.analyze(inventory, contents)
        call_cpu, call_wall = time.process_time() - c0, time.perf_counter() - w0
        cpu += call_cpu
        wall += call_wall
        max_call_cpu = max(max_call_cpu, call_cpu)
        max_call_wall = max(max_call_wall, call_wall)
        calls += 1
        if result.status == "complete":
            break
        c0 = time.process_time()
        for request in result.file_requests:
            requested += 1
            try:
                contents[request.path] = (tree / request.path).read_bytes()
            except OSError:
                contents[request.path] = None
        answer_cpu += time.process_time() - c0
    figures = {"cpu": cpu, "wall": wall, "calls": calls, "requested": requested, "answer_cpu": answer_cpu,
               "max_call_cpu": max_call_cpu, "max_call_wall": max_call_wall}
    return figures, result


def run_scan(tree):
    c0, w0 = time.process_time(), time.perf_counter()
    result = tessan.scan(str(tree))
    return {"cpu": time.process_time() - c0, "wall": time.perf_counter() - w0}, result


def load():
    return [round(x, 2) for x in os.getloadavg()]


def measure(tree, files, rounds):
    """Median figures of each contender over alternating rounds."""
    contenders = {"scan": lambda: run_scan(tree), "loop": lambda: run_loop(tree, files)}
    inventory_type = getattr(tessan, "Inventory", None)
    if inventory_type is not None:
        contenders["inventory"] = lambda: run_loop(tree, files, inventory_type)
    samples = {name: [] for name in contenders}
    results = {}
    for r in range(rounds + 1):  # the first round warms the page cache and is dropped
        for name, fn in contenders.items():
            figures, results[name] = fn()
            if r:
                samples[name].append(figures)
        if r:
            print(f"  round {r}: " + ", ".join(
                f"{n} cpu {s[-1]['cpu']:.3f} s wall {s[-1]['wall']:.3f} s" for n, s in samples.items()), flush=True)
    medians = {name: {key: statistics.median(s[key] for s in runs) for key in runs[0]}
               for name, runs in samples.items()}
    return medians, results


def report_size(size, tree, summary, rounds):
    files = list_inventory(tree)
    load_start = load()
    print(f"{size} files ({summary['package_json']} package.json, mean {summary['mean_size']} bytes), "
          f"load average {load_start}", flush=True)
    medians, results = measure(tree, files, rounds)
    load_end = load()
    scan, loop = medians["scan"], medians["loop"]
    apps = {name: len(result.applications) for name, result in results.items()}
    row = {"files": len(files), "calls": loop["calls"], "requested": loop["requested"]}
    for name, figures in (("loop", loop), ("scan", scan)):
        row[f"{name}_cpu_s"], row[f"{name}_wall_s"] = round(figures["cpu"], 3), round(figures["wall"], 3)
    row.update({
        "ratio_cpu": round(loop["cpu"] / scan["cpu"], 2),
        "ratio_wall": round(loop["wall"] / scan["wall"], 2),
        "max_call_cpu_s": round(loop["max_call_cpu"], 3),
        "max_call_wall_s": round(loop["max_call_wall"], 3),
        "answer_cpu_s": round(loop["answer_cpu"], 3),
        "applications": apps,
        "load_start": load_start,
        "load_end": load_end,
    })
    if "inventory" in medians:
        inv = medians["inventory"]
        row.update({
            "inventory_calls": inv["calls"],
            "inventory_cpu_s": round(inv["cpu"], 3),
            "inventory_wall_s": round(inv["wall"], 3),
            "inventory_ratio_cpu": round(inv["cpu"] / scan["cpu"], 2),
            "inventory_ratio_wall": round(inv["wall"] / scan["wall"], 2),
        })
    print(f"  files {row['files']}, calls {row['calls']} ({row['requested']} files requested), "
          f"loop cpu {row['loop_cpu_s']} s wall {row['loop_wall_s']} s, "
          f"scan cpu {row['scan_cpu_s']} s wall {row['scan_wall_s']} s, "
          f"loop/scan cpu {row['ratio_cpu']} wall {row['ratio_wall']} (target <= {MAX_LOOP_RATIO}), "
          f"max call cpu {row['max_call_cpu_s']} s wall {row['max_call_wall_s']} s", flush=True)
    if "inventory" in medians:
        print(f"  Inventory: calls {row['inventory_calls']}, cpu {row['inventory_cpu_s']} s "
              f"wall {row['inventory_wall_s']} s, /scan cpu {row['inventory_ratio_cpu']} "
              f"wall {row['inventory_ratio_wall']}", flush=True)
    print(f"  applications {apps}; load average at end {load_end}", flush=True)
    return row


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--sizes", type=int, nargs="+", default=[10000, 50000, 150000])
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--cache", default=str(corpus.DEFAULT_CACHE))
    args = parser.parse_args()
    if args.rounds < 1:
        parser.error("--rounds must be at least 1")
    rows = []
    for size in sorted(args.sizes):
        tree, summary = corpus.corpus(size, args.seed, args.cache)
        rows.append(report_size(size, tree, summary, args.rounds))
    ratios = [row["ratio_cpu"] for row in rows]
    growth = max(ratios) / min(ratios)
    print(f"targets: loop/scan cpu {ratios} (each <= {MAX_LOOP_RATIO}: "
          f"{'met' if max(ratios) <= MAX_LOOP_RATIO else 'not met'}); "
          f"growth {growth:.2f} (<= {MAX_RATIO_GROWTH}: {'met' if growth <= MAX_RATIO_GROWTH else 'not met'}); "
          f"calls at {rows[-1]['files']} files {rows[-1]['calls']} (<= {MAX_CALLS}: "
          f"{'met' if rows[-1]['calls'] <= MAX_CALLS else 'not met'})", flush=True)
    print(json.dumps({"rounds": args.rounds, "ratio_growth": round(growth, 2), "sizes": rows}))


if __name__ == "__main__":
    main()
