"""How the cost of analyze() grows with one input dimension at a time.

For each dimension an inventory is generated at size n, doubled until one
measurement takes at least MIN_SECONDS of CPU time, and measured once more
at 2n. The growth exponent is log2(time(2n) / time(n)): 1 means linear.
Times are CPU seconds of this process (analyze runs on the calling thread),
the best of REPEATS runs, so other load on the machine disturbs them less
than wall-clock times.

    PYTHONPATH=build/<dir>/python python bench/scaling.py [--only NAME ...]

Every dimension but `hinted_scripts` is one analyze() call with every
content supplied. `hinted_scripts` drives the whole request loop: the
protocol returns at most 16 scripts per call, so the number of calls grows
with the scripts and the loop is quadratic by design; what must stay linear
is the cost of each call.

The last line printed is one JSON object mapping each dimension to its
exponent.
"""

import argparse
import json
import math
import sys
import time

import tessan

MIN_SECONDS = 0.1
MAX_SECONDS = 20.0
REPEATS = 3

PACKAGE = b'{"name": "p", "dependencies": {"react": "^18", "vite": "^5"}, "scripts": {"build": "vite build"}}'
PYPROJECT = b'[project]\nname = "api"\ndependencies = ["fastapi"]\n'


def inventory(contents):
    files = [{"path": p, "size": len(b)} for p, b in contents.items()]
    return files, contents


def nested_gitignores(n):
    """A chain of n nested directories, each holding a .gitignore and a file."""
    contents = {}
    prefix = ""
    for i in range(n):
        prefix += f"d{i % 10}/"
        contents[prefix + ".gitignore"] = b"*.log\n!keep.log\n/tmp\n"
        contents[prefix + "f.txt"] = b""
    contents[prefix + "package.json"] = PACKAGE
    return inventory(contents)


def deep_path(n):
    """One path n directories deep ending in a directory with package.json."""
    prefix = "".join(f"d{i % 10}/" for i in range(n))
    return inventory({prefix + "package.json": PACKAGE, "package.json": PACKAGE})


# A .gitignore of 12 kB whose rules have `**` in the middle.
DOUBLE_STAR_RULES = "".join(f"a{i}/**/b{i}/c\n" for i in range(1000)).encode()


def double_star_rules(n):
    """The 12 kB `**` .gitignore against one path n directories deep."""
    prefix = "".join(f"a{i % 10}/" for i in range(n))
    return inventory({".gitignore": DOUBLE_STAR_RULES, prefix + "package.json": PACKAGE})


def nested_packages(n):
    """A chain of n nested directories, each holding package.json."""
    contents = {}
    prefix = ""
    for i in range(n):
        prefix += f"p{i % 10}/"
        contents[prefix + "package.json"] = PACKAGE
    return inventory(contents)


def workspace_roots(n):
    """n npm workspace roots side by side, each with two members."""
    contents = {}
    for i in range(n):
        root = f"repo{i}/"
        contents[root + "package.json"] = b'{"name": "r", "private": true, "workspaces": ["packages/*"]}'
        for m in range(2):
            contents[f"{root}packages/m{m}/package.json"] = PACKAGE
    return inventory(contents)


def files_per_directory(n):
    """One application directory holding n source files."""
    contents = {"package.json": PACKAGE}
    for i in range(n):
        contents[f"src/f{i}.ts"] = b""
    return inventory(contents)


def ignore_rules(n):
    """One .gitignore of n rules of mixed kinds over a fixed tree."""
    kinds = ("name{}", "*.ext{}", "dir{}/", "/anchored{}/x", "a/**/b{}", "f[0-9]{}?")
    text = "".join(kinds[i % len(kinds)].format(i) + "\n" for i in range(n)).encode()
    contents = {".gitignore": text}
    for d in range(50):
        for f in range(40):
            contents[f"pkg{d}/src/sub/file{f}.ts"] = b""
        contents[f"pkg{d}/package.json"] = PACKAGE
    return inventory(contents)


def one_call(build):
    def run(n):
        files, contents = build(n)
        start = time.process_time()
        tessan.analyze(files, contents)
        return time.process_time() - start

    return run


def hinted_scripts(n):
    """The whole request loop with a hint matching n scripts."""
    available = {"pyproject.toml": PYPROJECT}
    for i in range(n):
        available[f"scripts/s{i:06d}.py"] = b"x = 1\n"
    files = [{"path": p, "size": len(b)} for p, b in available.items()]
    hints = {"script_patterns": ["scripts/*.py"]}
    contents = {}
    start = time.process_time()
    for _ in range(n + 10):
        result = tessan.analyze(files, dict(contents), hints=hints)
        if result.status == "complete":
            break
        for r in result.file_requests:
            contents[r.path] = available[r.path]
    return time.process_time() - start


DIMENSIONS = {
    "nested_gitignore_depth": (one_call(nested_gitignores), 16),
    "path_depth": (one_call(deep_path), 256),
    "double_star_rules_path_depth": (one_call(double_star_rules), 64),
    "hinted_scripts": (hinted_scripts, 64),
    "nested_package_json_depth": (one_call(nested_packages), 16),
    "workspace_roots": (one_call(workspace_roots), 64),
    "files_per_directory": (one_call(files_per_directory), 1024),
    "ignore_rules": (one_call(ignore_rules), 64),
}


def best(run, n):
    return min(run(n) for _ in range(REPEATS))


def exponent(run, n):
    t = best(run, n)
    while t < MIN_SECONDS:
        n *= 2
        t = best(run, n)
        if t > MAX_SECONDS:
            break
    t2 = best(run, 2 * n)
    return n, t, t2, math.log2(max(t2, 1e-9) / max(t, 1e-9))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--only", nargs="*", choices=sorted(DIMENSIONS), help="measure these dimensions only")
    args = parser.parse_args()
    out = {}
    for name, (run, start) in DIMENSIONS.items():
        if args.only and name not in args.only:
            continue
        n, t, t2, e = exponent(run, start)
        print(f"{name}: n={n} t(n)={t:.3f}s t(2n)={t2:.3f}s exponent={e:.2f}", file=sys.stderr, flush=True)
        out[name] = round(e, 2)
    print(json.dumps(out))


if __name__ == "__main__":
    main()
