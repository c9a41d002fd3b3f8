"""How the cost of analyze() grows with one input dimension at a time.

For each dimension an inventory is generated at size n, doubled until one
measurement takes at least MIN_SECONDS of CPU time, and measured once more
at 2n. The growth exponent is log2(time(2n) / time(n)): 1 means linear.
Times are CPU seconds of this process (analyze runs on the calling thread),
the best of REPEATS runs, so other load on the machine disturbs them less
than wall-clock times.

    PYTHONPATH=build/<dir>/python python bench/scaling.py [--only NAME ...]

Every dimension but `hinted_scripts` is one analyze() call with every
content supplied. `hinted_scripts` drives the whole request loop: an
answer asks for at most 8 MiB or 4,096 files, so the number of calls grows
with the bytes of the scripts; what must stay linear is the cost of each
call.

The settings dimensions are hostile sources of the variable search, each
a shape that once grew faster than its input.

With --instructions, each dimension is measured instead in instructions of
the analysis alone (callgrind, counting from the entry of the C++
`analyze` to its return) at INSTRUCTION_SIZES[name] and twice that: a count
that load on the machine does not disturb.

The last line printed is one JSON object mapping each dimension to its
exponent.
"""

import argparse
import json
import math
import os
import re
import subprocess
import sys
import tempfile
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


SETTINGS_HEAD = b"from pydantic_settings import BaseSettings\n"
SETTINGS_MANIFEST = b'[project]\nname = "api"\ndependencies = ["fastapi", "pydantic-settings"]\n'


def settings_module(text):
    return inventory({"pyproject.toml": SETTINGS_MANIFEST, "app/config.py": SETTINGS_HEAD + text})


def settings_lattice_levels(n):
    """n levels of two settings classes, each inheriting from both classes of
    the next level (the bases defined after): once twice the work per level."""
    body = "".join(f"class A{i}(A{i + 1}, B{i + 1}):\n    a{i}: str\nclass B{i}(A{i + 1}, B{i + 1}):\n    b{i}: str\n"
                   for i in range(n))
    return settings_module(body.encode() + f"class A{n}(BaseSettings):\n    x: str\nclass B{n}(BaseSettings):\n"
                                           f"    y: str\n".encode())


def settings_lattice_chains(n):
    """n lattices of 24 levels side by side (the depth bound is 32)."""
    out = []
    for c in range(n):
        out.append("".join(f"class A{c}_{i}(A{c}_{i + 1}, B{c}_{i + 1}):\n    a{i}: str\n"
                           f"class B{c}_{i}(A{c}_{i + 1}, B{c}_{i + 1}):\n    b{i}: str\n" for i in range(24)))
        out.append(f"class A{c}_24(BaseSettings):\n    x: str\nclass B{c}_24(BaseSettings):\n    y: str\n")
    return settings_module("".join(out).encode())


LONG_CONSTANT = b"X" * 100_000


def long_constant_reads(n):
    """n reads of one 100 kB module constant as the variable name."""
    text = b"import os\nA = '" + LONG_CONSTANT + b"'\n" + b"os.getenv(A)\n" * n
    return inventory({"pyproject.toml": SETTINGS_MANIFEST, "app/config.py": text})


def settings_empty_subclasses(n):
    """n empty subclasses of one settings class of 2,000 fields."""
    fields = "".join(f"    f{i}: str\n" for i in range(2000))
    subs = "".join(f"class S{i}(Base):\n    pass\n" for i in range(n))
    return settings_module(f"class Base(BaseSettings):\n{fields}{subs}".encode())


def long_prefix_fields(n):
    """n fields of a settings class whose env_prefix is 100 kB long."""
    fields = "".join(f"    f{i}: str\n" for i in range(n))
    return settings_module(b"class S(BaseSettings):\n    class Config:\n        env_prefix = '" + LONG_CONSTANT +
                           b"'\n" + fields.encode())


def settings_fields(n):
    """One settings class of n fields, redeclared by a subclass."""
    fields = "".join(f"    f{i}: str\n" for i in range(n))
    return settings_module(f"class S(BaseSettings):\n{fields}class T(S):\n{fields}".encode())


def one_call(build, **options):
    def run(n):
        files, contents = build(n)
        start = time.process_time()
        tessan.analyze(files, contents, **options)
        return time.process_time() - start

    return run


# Settings modules grow past the default 2 MiB per file; the search reads at
# most 32 MiB per application, which the sizes measured stay below.
LARGE_FILES = {"max_file_bytes": 32 * 1024 * 1024}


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
    "settings_lattice_levels": (one_call(settings_lattice_levels, **LARGE_FILES), 16),
    "settings_lattice_chains": (one_call(settings_lattice_chains, **LARGE_FILES), 4),
    "long_constant_reads": (one_call(long_constant_reads, **LARGE_FILES), 256),
    "settings_empty_subclasses": (one_call(settings_empty_subclasses, **LARGE_FILES), 16),
    "long_prefix_fields": (one_call(long_prefix_fields, **LARGE_FILES), 256),
    "settings_fields": (one_call(settings_fields, **LARGE_FILES), 1024),
}

# The sizes the instruction counts start from: small, since callgrind runs
# the analysis some fifty times slower.
INSTRUCTION_SIZES = {
    "settings_lattice_levels": 64,  # past the depth bound, where nothing more merges
    "settings_lattice_chains": 2,
    "long_constant_reads": 500,
    "settings_empty_subclasses": 50,
    "long_prefix_fields": 500,
    "settings_fields": 2000,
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


def instructions(name, n):
    """Instructions of one analyze() of dimension `name` at size n, counted
    by callgrind from the entry of the C++ analysis to its return."""
    script = (f"import sys; sys.path.insert(0, {os.path.dirname(os.path.abspath(__file__))!r}); "
              f"import scaling, tessan; files, contents = scaling.{name}({n}); "
              f"tessan.analyze(files, contents, **scaling.LARGE_FILES)")
    with tempfile.TemporaryDirectory() as scratch:
        out = os.path.join(scratch, "callgrind.out")
        done = subprocess.run(["valgrind", "--tool=callgrind", f"--callgrind-out-file={out}",
                               "--collect-atstart=no", "--toggle-collect=tessan::scan::analyze*",
                               sys.executable, "-c", script], capture_output=True, text=True, check=False)
        if done.returncode != 0:
            raise RuntimeError(done.stderr[-2000:])
        with open(out) as stream:
            match = re.search(r"^(?:summary|totals): (\d+)", stream.read(), re.MULTILINE)
    return int(match.group(1))


def instruction_exponent(name):
    n = INSTRUCTION_SIZES[name]
    i1, i2 = instructions(name, n), instructions(name, 2 * n)
    return n, i1, i2, math.log2(i2 / i1)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--only", nargs="*", choices=sorted(DIMENSIONS), help="measure these dimensions only")
    parser.add_argument("--instructions", action="store_true",
                        help="count instructions (callgrind) of the dimensions in INSTRUCTION_SIZES instead of time")
    args = parser.parse_args()
    out = {}
    for name, (run, start) in DIMENSIONS.items():
        if args.only and name not in args.only:
            continue
        if args.instructions:
            if name not in INSTRUCTION_SIZES:
                continue
            n, i1, i2, e = instruction_exponent(name)
            print(f"{name}: n={n} Ir(n)={i1} Ir(2n)={i2} exponent={e:.2f}", file=sys.stderr, flush=True)
        else:
            n, t, t2, e = exponent(run, start)
            print(f"{name}: n={n} t(n)={t:.3f}s t(2n)={t2:.3f}s exponent={e:.2f}", file=sys.stderr, flush=True)
        out[name] = round(e, 2)
    print(json.dumps(out))


if __name__ == "__main__":
    main()
