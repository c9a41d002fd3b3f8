"""Times scan() and analyze() on a chain of nested directories that each
hold a manifest, the shape where any per-ancestor work per project turns
quadratic or worse.

    PYTHONPATH=build/<dir>/python python bench/nested_chain.py [--levels 800 1600] [--rounds 3]

For each manifest kind (package.json, pyproject.toml) and each depth it
prints the CPU medians of `scan` and of one `analyze` call given every
content, and the exponent implied by the two largest depths. The paths
themselves grow as the square of the depth (level k's path has k
components), so an exponent near 2 is a cost linear in the bytes of the
paths, and nanoseconds per path byte staying flat says the same. The last
line is one JSON object with the same figures.
"""

import argparse
import json
import math
import pathlib
import statistics
import subprocess
import tempfile
import time

import tessan

MANIFESTS = {
    "package.json": lambda i: f'{{"name": "p{i}", "version": "1.0.0"}}\n',
    "pyproject.toml": lambda i: f'[project]\nname = "p{i}"\nversion = "1.0"\n',
}


def build_chain(root, manifest, levels):
    """`levels` nested directories named `d`, each holding `manifest`, and a
    Node and a Python pin at the root."""
    (root / ".nvmrc").write_text("20\n")
    (root / ".python-version").write_text("3.12\n")
    here = root
    for i in range(levels):
        here = here / "d"
        here.mkdir()
        (here / manifest).write_text(MANIFESTS[manifest](i))
    files, contents = [], {}
    relative = ""
    for i in range(levels + 1):
        for name in ([".nvmrc", ".python-version"] if i == 0 else [manifest]):
            path = f"{relative}{name}"
            data = (root / path).read_bytes()
            files.append({"path": path, "size": len(data)})
            contents[path] = data
        relative += "d/"
    return files, contents


def cpu_median(fn, rounds):
    times = []
    for _ in range(rounds):
        start = time.process_time()
        fn()
        times.append(time.process_time() - start)
    return statistics.median(times)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--levels", type=int, nargs="+", default=[800, 1600])
    parser.add_argument("--rounds", type=int, default=3)
    args = parser.parse_args()
    figures = {}
    for manifest in MANIFESTS:
        for levels in args.levels:
            root = pathlib.Path(tempfile.mkdtemp())
            try:
                files, contents = build_chain(root, manifest, levels)
                scan_s = cpu_median(lambda: tessan.scan(str(root)), args.rounds)
                result = tessan.analyze(files, contents)
                assert result.status == "complete", result.status
                analyze_s = cpu_median(lambda: tessan.analyze(files, contents), args.rounds)
            finally:
                # shutil.rmtree recurses once per level and runs out of stack.
                subprocess.run(["rm", "-rf", "--", str(root)], check=True)
            path_bytes = sum(len(f["path"]) for f in files)
            key = f"{manifest}:{levels}"
            figures[key] = {
                "path_bytes": path_bytes,
                "scan_cpu_s": round(scan_s, 4),
                "analyze_cpu_s": round(analyze_s, 4),
                "scan_ns_per_path_byte": round(scan_s * 1e9 / path_bytes, 1),
            }
            print(
                f"{manifest:15} {levels:6} levels  scan {scan_s:8.3f} s  analyze {analyze_s:8.3f} s"
                f"  scan {scan_s * 1e9 / path_bytes:6.1f} ns per path byte",
                flush=True,
            )
        if len(args.levels) >= 2:
            small, large = sorted(args.levels)[-2:]
            for what in ("scan_cpu_s", "analyze_cpu_s"):
                a = figures[f"{manifest}:{small}"][what]
                b = figures[f"{manifest}:{large}"][what]
                if a > 0 and b > 0:
                    exponent = math.log(b / a) / math.log(large / small)
                    figures[f"{manifest}:exponent:{what}"] = round(exponent, 2)
                    print(f"{manifest:15} {what} grows as n^{exponent:.2f}")
    print(json.dumps(figures))


if __name__ == "__main__":
    main()
