"""Times analyze() on a 100,000-entry inventory with a few hundred supplied
.gitignore contents, against the time CPython needs to build that inventory
(the list of dicts and the contents dict) in the same run.

    PYTHONPATH=build/<dir>/python python bench/analyze.py

The last line printed is one JSON object: entries, analyze_s, build_input_s,
ratio (analyze_s / build_input_s; the target is below 1).
"""

import json
import time

import tessan

ENTRIES = 100_000
IGNORE_FILES = 300
REPEATS = 5


def build_input():
    files = []
    contents = {}
    per_dir = ENTRIES // IGNORE_FILES
    for d in range(IGNORE_FILES):
        base = f"packages/group{d % 10}/pkg{d:04d}"
        files.append({"path": f"{base}/.gitignore", "size": 40})
        contents[f"{base}/.gitignore"] = b"dist/\n*.log\n!keep.log\n/coverage\nsrc/**/generated/\n"
        for i in range(per_dir - 1):
            sub = ("src", "src/lib", "tests", "dist", "src/core/generated")[i % 5]
            ext = ("py", "ts", "log", "json", "md")[i % 5]
            files.append({"path": f"{base}/{sub}/file{i:04d}.{ext}", "size": 100 + i})
    while len(files) < ENTRIES:
        files.append({"path": f"misc/extra{len(files)}.txt", "size": 1})
    files.append({"path": ".gitignore", "size": 20})
    contents[".gitignore"] = b"node_modules/\n*.tmp\n"
    return files, contents


def best_of(fn):
    best = None
    value = None
    for _ in range(REPEATS):
        start = time.perf_counter()
        value = fn()
        elapsed = time.perf_counter() - start
        best = elapsed if best is None else min(best, elapsed)
    return best, value


def main():
    build_s, (files, contents) = best_of(build_input)
    analyze_s, result = best_of(lambda: tessan.analyze(files, contents))
    print(f"requests: {len(result.file_requests)} status: {result.status}")
    print(json.dumps({
        "entries": len(files),
        "analyze_s": round(analyze_s, 4),
        "build_input_s": round(build_s, 4),
        "ratio": round(analyze_s / build_s, 3),
    }))


if __name__ == "__main__":
    main()
