"""Parses every .py file of the installed standard library with our parser
(through the test-only pysyntax_probe executable of a build made with
-DTESSAN_TESTS=ON) and with CPython's ast.parse, in the same run, and prints
the throughput of both. The last line is one JSON object with `files`,
`bytes`, `false_errors` (files ast.parse accepts where we report an error),
`ours_mb_s`, `ast_mb_s` and `ratio`.

    python bench/pyparse.py [--probe PATH] [--repeat N]

The probe is looked for beside the development package on sys.path (as the
tests do), then in build/*/; a Release build gives representative figures.
"""
import argparse
import ast
import json
import os
import pathlib
import subprocess
import sys
import time
import warnings

ROOT = pathlib.Path(__file__).resolve().parent.parent


def find_probe(explicit):
    if explicit:
        return pathlib.Path(explicit)
    if os.environ.get("TESSAN_PYSYNTAX_PROBE"):
        return pathlib.Path(os.environ["TESSAN_PYSYNTAX_PROBE"])
    for entry in sys.path:
        base = pathlib.Path(entry or ".").resolve()
        if (base / "tessan").is_dir() and (base.parent / "pysyntax_probe").exists():
            return base.parent / "pysyntax_probe"
    found = sorted(ROOT.glob("build/*/pysyntax_probe"), key=lambda p: p.stat().st_mtime, reverse=True)
    if not found:
        sys.exit("pysyntax_probe not found: build with -DTESSAN_TESTS=ON or pass --probe")
    return found[0]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--probe")
    parser.add_argument("--repeat", type=int, default=3)
    args = parser.parse_args()
    probe = find_probe(args.probe)

    stdlib = pathlib.Path(os.__file__).parent
    files, texts = [], []
    for path in sorted(stdlib.rglob("*.py")):
        if "site-packages" in path.parts or not path.is_file():
            continue
        data = path.read_bytes()
        try:
            data.decode("utf-8")
        except UnicodeDecodeError:
            continue
        files.append(path)
        texts.append(data)
    total = sum(len(t) for t in texts)

    # ast.parse over the same texts, best of `repeat` runs
    accepted = []
    best_ast = float("inf")
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        for _ in range(args.repeat):
            accepted = []
            start = time.perf_counter()
            for data in texts:
                try:
                    ast.parse(data)
                    accepted.append(True)
                except (SyntaxError, ValueError):
                    accepted.append(False)
            best_ast = min(best_ast, time.perf_counter() - start)

    out = subprocess.run([str(probe), "bench", str(args.repeat)], input="\n".join(map(str, files)).encode(),
                         capture_output=True, check=True)
    ours = json.loads(out.stdout.decode().splitlines()[-1])
    with_errors = set(ours["error_files"])
    false_errors = sum(1 for p, ok in zip(files, accepted) if ok and str(p) in with_errors)

    ours_mb_s = total / ours["seconds"] / 1e6
    ast_mb_s = total / best_ast / 1e6
    print(f"probe: {probe}")
    print(f"ours: {ours['seconds']:.3f} s, ast.parse: {best_ast:.3f} s over {len(files)} files, {total} bytes")
    print(json.dumps({"files": len(files), "bytes": total, "false_errors": false_errors,
                      "ours_mb_s": round(ours_mb_s, 2), "ast_mb_s": round(ast_mb_s, 2),
                      "ratio": round(ours_mb_s / ast_mb_s, 2)}))


if __name__ == "__main__":
    main()
