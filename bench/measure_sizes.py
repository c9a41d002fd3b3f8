"""Measures the file sizes of real packages per kind of file, in the form of
`size_percentiles` in bench/corpus_data/shapes.json.

Each argument is a directory of unpacked packages, one per subdirectory
(npm tarballs unpack to <name>/package/, sdists to <name>-<version>/).
Source maps are left out, and a package.json counts only at a package's root
(nested {"type": "module"} stubs are not manifests a repository holds).
`.d.ts` files and `pyproject.toml` are measured as kinds of their own.

    mkdir npm && cd npm && npm pack react vite ... && for f in *.tgz; do
        mkdir "${f%.tgz}" && tar xzf "$f" -C "${f%.tgz}"; done
    pip download --no-binary :all: --no-deps -d sdists django flask ...
    python bench/measure_sizes.py npm sdists-unpacked [--skip next-]
"""

import argparse
import collections
import json
import os
import statistics

POINTS = [0, 5, 10, 20, 30, 40, 50, 60, 70, 80, 90, 95, 99]
BY_EXTENSION = {
    "py": "py", "ts": "ts", "mts": "ts", "cts": "ts", "tsx": "ts", "jsx": "ts", "svelte": "ts", "vue": "ts",
    "astro": "ts", "js": "js", "mjs": "js", "cjs": "js", "json": "json", "md": "doc", "rst": "doc", "txt": "doc",
    "mdx": "doc", "css": "css", "scss": "css", "html": "html", "yml": "yaml", "yaml": "yaml", "toml": "toml",
    "svg": "asset", "png": "asset", "jpg": "asset", "ico": "asset", "map": "map",
}


def kind(name):
    lower = name.lower()
    if lower == "package.json":
        return "package-json"
    if lower == "pyproject.toml":
        return "pyproject"
    if lower.endswith(".d.ts"):
        return "dts"
    return BY_EXTENSION.get(lower.rsplit(".", 1)[-1] if "." in lower else "", "other")


def measure(tops, skip):
    sizes = collections.defaultdict(list)
    for top in tops:
        for package in sorted(os.listdir(top)):
            base = os.path.join(top, package)
            if not os.path.isdir(base) or any(package.startswith(prefix) for prefix in skip):
                continue
            for dirpath, dirnames, filenames in os.walk(base):
                dirnames[:] = [d for d in dirnames if d != "node_modules"]
                depth = os.path.relpath(dirpath, base)
                for name in filenames:
                    k = kind(name)
                    if k == "map" or (k == "package-json" and depth not in (".", "package")):
                        continue
                    sizes[k].append(os.lstat(os.path.join(dirpath, name)).st_size)
    return sizes


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("dirs", nargs="+")
    parser.add_argument("--skip", nargs="*", default=[], help="package directory prefixes to leave out")
    args = parser.parse_args()
    sizes = measure(args.dirs, args.skip)
    out = {}
    for k, values in sorted(sizes.items()):
        values.sort()
        out[k] = {"samples": len(values), "mean": round(statistics.mean(values)),
                  "percentiles": [values[min(len(values) - 1, p * len(values) // 100)] for p in POINTS]}
    every = [s for values in sizes.values() for s in values]
    print(json.dumps({"points": POINTS, "kinds": out,
                      "all": {"samples": len(every), "mean": round(statistics.mean(every)) if every else 0}}, indent=1))


if __name__ == "__main__":
    main()
