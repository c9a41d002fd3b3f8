#!/usr/bin/env python3
"""A mutation fuzzer of the Python API, run for a given time.

Each case starts from one of the fixture repositories (real manifests,
modules, ignore files and lock files), mutates its contents and its layout,
and checks:

- `analyze` and `scan` raise nothing but the documented argument errors
  (TypeError, ValueError and the conversions' OverflowError), and no
  argument error for a well-formed inventory;
- every answer of the request loop keeps the protocol (one priority class,
  batches within their caps, in path order, nothing asked twice, ignore
  rules before any analysis) and the loop converges;
- the completed loop gives the same `to_json()` whatever the order of the
  inventory and of the contents;
- written to disk, the same tree gives `scan` the findings of the completed
  loop (without hints; the variables with every script hinted);
- wrong argument values only ever raise the documented errors.

Every case is reproducible from the seed and its number:

    python fuzz/api_fuzz.py --seconds 60            # seed 0, then a time-derived seed
    python fuzz/api_fuzz.py --seed 1234 --case 57   # one case again
    python fuzz/api_fuzz.py --seed 1234 --seconds 600 --verbose

Run it against a development build (PYTHONPATH=build/<dir>/python) or an
installed package; scripts/fuzz_sanitized.sh runs it under ASan and UBSan.
"""

import argparse
import json
import os
import pathlib
import random
import sys
import tempfile
import time
import traceback

ROOT = pathlib.Path(__file__).resolve().parent.parent
FIXTURES = ROOT / "tests" / "python" / "fixtures"
sys.path.insert(0, str(ROOT / "tests" / "python"))

import tessan  # noqa: E402
from support import request_loop  # noqa: E402

ARGUMENT_ERRORS = (TypeError, ValueError, OverflowError)
ALL_SCRIPTS = {"script_patterns": ["*.py", "*.js", "*.jsx", "*.mjs", "*.cjs", "*.ts", "*.tsx", "*.mts", "*.cts",
                                   "*.vue", "*.svelte", "*.astro"]}
MAX_SEED_BYTES = 64 * 1024

# Texts worth splicing into manifests: delimiters of the formats read,
# encodings at their edges, and the shapes parsers trip on.
TOKENS = [
    b'"', b"'", b"{", b"}", b"[", b"]", b"[[", b"]]", b",", b":", b"=", b"\\", b"\n", b"\r\n", b"\r", b"\t",
    b"\x00", b"\xff", b"\xef\xbb\xbf", b"\xc3", b"\xe2\x80\xae", b"#", b"# /// script\n", b"# ///\n",
    b"-r ", b"-e ", b"--", b"!", b"*", b"**/", b"/", b"../", b"@", b"^", b"~=", b">=", b"workspace:*",
    b"fastapi", b"flask", b"django", b"vite", b"next", b"react", b"uvicorn", b"app = FastAPI()\n",
    b"def create_app():\n    return FastAPI()\n", b"[tool.uv.workspace]\nmembers = [\"*\"]\n",
    b'"workspaces": ["*"]', b"packages:\n  - '*'\n", b"1e400", b"-0", b"\"\\ud800\"", b"\\u0000",
    b"a" * 300, b"[" * 200, b"{" * 200, b"(" * 200,
    # Settings classes and variable reads.
    b"from pydantic_settings import BaseSettings\n", b"class S(BaseSettings):\n    a: str\n",
    b"class T(S, U):\n    b: int = 1\n", b"    class Config:\n        env_prefix = 'P_'\n", b"import os\n",
    b"os.getenv(A)\n", b"A = 'X'\n", b"process.env.X\n", b"process.env['A=B']\n",
    # Source codings: declarations, and bytes that are not UTF-8.
    b"# -*- coding: latin-1 -*-\n", b"# coding: cp1252\n", b"# coding: shift_jis\n", b"# coding=utf-8\n",
    b"\xe9", b"\x93", b"\xa9", b"\xff\xfe",
]
DIR_NAMES = ["packages", "apps", "src", "api", "web", "node_modules", ".venv", "build", "dist", "tests",
             "fixtures", "a b", "\u00e9t\u00e9", "x" * 40, ".git", "__pycache__", "site-packages"]


def load_seeds():
    """The fixture repositories as {path: bytes} trees, small files only."""
    trees = []
    for base in sorted(p for p in FIXTURES.glob("*/*") if p.is_dir()) + sorted(
            p for kind in ("node", "stacks") for p in (FIXTURES / kind / "repos").glob("*") if p.is_dir()):
        tree = {}
        for path in sorted(base.rglob("*")):
            if path.is_file() and not path.is_symlink() and path.stat().st_size <= MAX_SEED_BYTES:
                tree[path.relative_to(base).as_posix()] = path.read_bytes()
        if tree:
            trees.append(tree)
    return trees


def mutate_bytes(rng, data, donors):
    data = bytearray(data)
    for _ in range(rng.randint(1, 4)):
        choice = rng.random()
        pos = rng.randint(0, len(data))
        if choice < 0.25 and data:
            del data[pos:pos + rng.randint(1, 16)]
        elif choice < 0.5:
            data[pos:pos] = rng.choice(TOKENS)
        elif choice < 0.6 and data:
            data[min(pos, len(data) - 1)] ^= 1 << rng.randint(0, 7)
        elif choice < 0.75 and data:
            start = rng.randint(0, len(data) - 1)
            data[pos:pos] = data[start:start + rng.randint(1, 64)]
        elif choice < 0.9:
            donor = rng.choice(donors)
            start = rng.randint(0, max(0, len(donor) - 1))
            data[pos:pos] = donor[start:start + rng.randint(1, 256)]
        else:
            data = data[:pos]
    return bytes(data)


CODINGS = [b"", b"# -*- coding: latin-1 -*-\n", b"# vim: set fileencoding=cp1252 :\n", b"# coding: koi8-r\n",
           b"# coding: shift_jis\n", b"\xef\xbb\xbf", b"\xef\xbb\xbf# coding: latin-1\n", b"# coding: nonesuch\n"]


def settings_module(rng):
    """A module of settings classes in a random inheritance graph (lattices,
    cycles, a class its own base, bases defined later or never), with
    prefixes, repeated reads of a constant, and a random source coding."""
    count = rng.randint(1, 40)
    out = [rng.choice(CODINGS), b"import os\nfrom pydantic_settings import BaseSettings\n",
           b"A = '" + b"N" * rng.choice([1, 8, 300, 5000]) + b"'\n"]
    for i in range(count):
        bases = [f"C{rng.randint(0, count + 2)}" for _ in range(rng.randint(0, 3))]
        if rng.random() < 0.3:
            bases.append("BaseSettings")
        out.append(f"class C{i}({', '.join(bases)}):\n".encode())
        for f in range(rng.randint(0, 5)):
            out.append(f"    f{rng.randint(0, 8)}: {rng.choice(['str', 'int', 'Optional[str]'])}\n".encode())
        if rng.random() < 0.2:
            out.append(b"    class Config:\n        env_prefix = A\n" if rng.random() < 0.5 else
                       b"    class Config:\n        env_prefix = 'P_\xe9'\n")
        out.append(b"    pass\n")
    out.append(b"os.getenv(A)\n" * rng.randint(0, 50))
    out.append(rng.choice([b"", b"# caf\xe9\n", b"x = '\x93'\n"]))
    return b"".join(out)


def mutate_tree(rng, tree, donors):
    tree = dict(tree)
    paths = sorted(tree)
    for _ in range(rng.randint(1, 5)):
        choice = rng.random()
        path = rng.choice(paths) if paths else "x"
        if choice < 0.5 and path in tree:
            tree[path] = mutate_bytes(rng, tree[path], donors)
        elif choice < 0.65:
            # Copy a file, manifests included, into another directory.
            prefix = "/".join(rng.choice(DIR_NAMES) for _ in range(rng.randint(1, 3)))
            tree[f"{prefix}/{path}"] = tree.get(path, b"")
        elif choice < 0.75:
            tree.pop(path, None)
        elif choice < 0.8:
            tree[rng.choice(["config.py", "app/settings.py", "src/core/config.py"])] = settings_module(rng)
        elif choice < 0.85:
            name = rng.choice([".gitignore", "pyproject.toml", "package.json", "requirements.txt",
                               "pnpm-workspace.yaml", ".python-version", ".nvmrc", "main.py", "app/main.py",
                               "go.mod", "main.go", "Cargo.toml", "pom.xml", "app.csproj", "Gemfile",
                               "composer.json", "build.gradle.kts", "mix.exs", "pubspec.yaml", "hugo.toml"])
            tree[name] = mutate_bytes(rng, rng.choice(donors), donors)
        else:
            tree[path + rng.choice(["~", ".bak", "/inner.py"])] = b"import fastapi\n"
    return tree


def inventory(rng, tree):
    """(files, contents): some links, some files declared unavailable."""
    files, contents = [], {}
    for path, data in tree.items():
        if rng.random() < 0.03:
            files.append({"path": path, "size": len(data), "is_symlink": True})
            continue
        files.append({"path": path, "size": len(data)})
        if rng.random() < 0.04:
            contents[path] = None
        else:
            contents[path] = data
    return files, contents


def run_loop(files, available, options):
    unavailable = {path for path, data in available.items() if data is None}
    return request_loop.drive(files, {p: d for p, d in available.items() if d is not None},
                              unavailable=unavailable, **options)


def check_analyze(rng, tree):
    files, available = inventory(rng, tree)
    options = {"hints": ALL_SCRIPTS} if rng.random() < 0.8 else {}
    if rng.random() < 0.2:
        options["max_files"] = rng.randint(0, 8)
    if rng.random() < 0.2:
        options["max_depth"] = rng.randint(0, 3)
    if rng.random() < 0.2:
        options["ecosystems"] = [rng.choice(["python", "node"])]
    outcome = run_loop(files, available, options)
    json.loads(outcome.result.to_json())

    # The same inventory and contents in another order give the same document.
    shuffled = list(files)
    rng.shuffle(shuffled)
    items = list(outcome.contents.items())
    rng.shuffle(items)
    again = tessan.analyze(shuffled, dict(items), **options)
    assert again.to_json() == outcome.result.to_json(), "to_json() depends on the inventory order"
    # So does an Inventory made from it.
    indexed = tessan.analyze(tessan.Inventory(shuffled), dict(items), **options)
    assert indexed.to_json() == outcome.result.to_json(), "an Inventory gives another document than its list"


def tree_on_disk_is_comparable(tree):
    # The difference the two functions have by design (see
    # support/request_loop.assert_matches_scan): scan also honours
    # `.git/info/exclude`.
    return not any(".git" in path.split("/") for path in tree)


def check_scan(rng, tree, workdir):
    if not tree_on_disk_is_comparable(tree):
        return
    if not agreement(*scan_and_loop(tree, workdir)):
        raise AssertionError(f"scan and the completed request loop disagree on {sorted(tree)}")


def agreement(expected, got):
    """Whether the findings agree, apart from the known differences (which
    are counted)."""
    if expected == got:
        return True
    if not STATS["strict"]:
        for name, normalize in KNOWN_DIFFERENCES.items():
            if normalize(expected) == normalize(got):
                STATS[name] = STATS.get(name, 0) + 1
                return True
    return False


def scan_and_loop(tree, workdir):
    """The findings of scan and of the completed loop over `tree` on disk."""
    root = pathlib.Path(tempfile.mkdtemp(dir=workdir))
    for path, data in tree.items():
        target = root / path
        try:
            target.parent.mkdir(parents=True, exist_ok=True)
            target.write_bytes(data)
        except (OSError, ValueError):
            # A path that is a file here and a directory there: keep the first.
            continue
    scanned = tessan.scan(str(root))
    assert scanned.to_json() == tessan.scan(str(root)).to_json(), "scan is not deterministic"
    expected = request_loop.findings(scanned)
    # Without hints the loop must reach scan's applications and diagnostics
    # on its own. Hints add the scripts they name on top: to the FastAPI
    # search (which may then find an app, or syntax errors, in a module scan
    # never opens) and to the variable scan (which reads on disk every
    # module, and in an inventory only what was uploaded). So the variables
    # are compared with a loop that hints every script, and all else with a
    # loop without hints.
    # The diagnostics of the variable scan (refused names, spent budgets,
    # sources it could not decode) follow its reading, so they too.
    plain = request_loop.findings(request_loop.drive_tree(root).result)
    hinted = request_loop.findings(request_loop.drive_tree(root, hints=ALL_SCRIPTS).result)
    hinted_vars = {app["application_dir"]: app["env_vars"] for app in hinted["applications"]}
    for app in plain["applications"]:
        app["env_vars"] = hinted_vars.get(app["application_dir"], app["env_vars"])
    expected_searched, expected = split_search_diagnostics(expected)
    _, plain = split_search_diagnostics(plain)
    hinted_searched, _ = split_search_diagnostics(hinted)
    expected["search_diagnostics"] = expected_searched
    plain["search_diagnostics"] = hinted_searched
    return expected, plain


def is_search_diagnostic(d):
    # TS601 says the loop searched only the modules it was given, so it too
    # follows the hints.
    return d["code"] in ("TS601", "TS602", "TS603") or (d["code"] == "TS801" and "coding" in d["message"])


def split_search_diagnostics(findings):
    """The variable scan's diagnostics (of the result and of each
    application), and the findings without them."""
    searched = [("", d) for d in findings["diagnostics"] if is_search_diagnostic(d)]
    applications = []
    for app in findings["applications"]:
        searched += [(app["application_dir"], d) for d in app.get("diagnostics", []) if is_search_diagnostic(d)]
        kept = [d for d in app.get("diagnostics", []) if not is_search_diagnostic(d)]
        applications.append(dict(app, diagnostics=kept) if "diagnostics" in app else app)
    rest = [d for d in findings["diagnostics"] if not is_search_diagnostic(d)]
    return searched, dict(findings, diagnostics=rest, applications=applications)


def without_diagnostics(predicate):
    def normalize(findings):
        return dict(findings, diagnostics=[d for d in findings["diagnostics"] if not predicate(d)])
    return normalize


# Differences between scan and the loop that are known and tracked, each
# with what it removes from both findings before they are compared again;
# counted and printed, a failure with --strict. Remove an entry once fixed.
KNOWN_DIFFERENCES = {}


# Counts printed at the end; "strict" turns known differences into failures.
STATS = {"strict": False}


WRONG_VALUES = [None, True, 0, -1, 2**64, 1.5, "", "x", "\udc80", b"x", [], [1], ["python", 3], {"a": 1}, object(),
                iter([]), ("node",), {"script_patterns": "*.py"}, {"script_patterns": [1]}, [None], [{"path": 1}],
                [{"path": "a", "size": -1}], [{"path": "/abs", "size": 1}], [{"path": "a/../b", "size": 1}],
                [{"path": "a", "size": 1}, {"path": "a", "size": 1}], {"nope": b""}, {"a": "text"}, {"a": [300]}]


def check_arguments(rng):
    function = rng.choice(["scan", "analyze"])
    names = (["ecosystems", "application_dir", "entrypoint", "max_files", "follow_symlinks", "extra_ignore_files",
              "max_depth"] if function == "scan" else
             ["contents", "ecosystems", "inventory_complete", "hints", "max_files", "max_file_bytes", "max_depth"])
    kwargs = {name: rng.choice(WRONG_VALUES) for name in rng.sample(names, rng.randint(1, 3))}
    first = rng.choice(WRONG_VALUES)
    try:
        if function == "scan":
            tessan.scan(first if isinstance(first, str) and first else "/nonexistent/tessan-fuzz", **kwargs)
        else:
            tessan.analyze(first, **kwargs)
    except ARGUMENT_ERRORS:
        pass
    except AttributeError:
        # contents.items() of a value without it propagates unchanged.
        if function != "analyze" or hasattr(kwargs.get("contents"), "items"):
            raise


def run_case(seed, index, trees, donors, workdir):
    rng = random.Random(f"{seed}:{index}")
    kind = rng.random()
    if kind < 0.1:
        check_arguments(rng)
        return
    tree = mutate_tree(rng, rng.choice(trees), donors)
    check_analyze(rng, tree)
    if kind > 0.8:
        check_scan(rng, tree, workdir)


def fuzz(seed, seconds, trees, donors, verbose, first_case=0, only_case=None):
    deadline = time.monotonic() + seconds
    index = first_case
    with tempfile.TemporaryDirectory(prefix="tessan-fuzz-") as workdir:
        while True:
            if only_case is None and time.monotonic() >= deadline:
                break
            case = index if only_case is None else only_case
            if verbose:
                print(f"seed {seed} case {case}", file=sys.stderr, flush=True)
            try:
                run_case(seed, case, trees, donors, workdir)
            except Exception:
                traceback.print_exc()
                print(f"api_fuzz: FAILED at seed {seed} case {case}; reproduce with "
                      f"python fuzz/api_fuzz.py --seed {seed} --case {case}", file=sys.stderr)
                return None
            index += 1
            if only_case is not None:
                break
    return index - first_case


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--seconds", type=float, default=60.0,
                        help="time to run (default 60); without --seed, half with seed 0 and half with a "
                             "time-derived seed")
    parser.add_argument("--seed", type=int, help="run only this seed")
    parser.add_argument("--case", type=int, help="run only this case of the seed")
    parser.add_argument("--verbose", action="store_true", help="print each case before running it")
    parser.add_argument("--strict", action="store_true",
                        help="fail on the known differences between scan and the request loop too")
    args = parser.parse_args(argv)
    STATS["strict"] = args.strict

    trees = load_seeds()
    donors = [data for tree in trees for data in tree.values()]
    if args.seed is not None:
        plan = [(args.seed, args.seconds)]
    else:
        # The fixed seed repeats what earlier runs covered; the time-derived
        # one explores further and is printed for reproduction.
        plan = [(0, args.seconds / 2), (time.time_ns() % 2**32, args.seconds / 2)]
    total = 0
    for seed, seconds in plan:
        print(f"api_fuzz: seed {seed} for {seconds:g} s", flush=True)
        ran = fuzz(seed, seconds, trees, donors, args.verbose, only_case=args.case)
        if ran is None:
            return 1
        total += ran
    print(f"api_fuzz: {total} cases, no failure", flush=True)
    for name in KNOWN_DIFFERENCES:
        if STATS.get(name):
            print(f"api_fuzz: {STATS[name]} known differences: {name}", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
