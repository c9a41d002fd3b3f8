"""Corpora shaped like real repositories, for the benchmarks.

A corpus of N files is a directory of repositories side by side: JS
framework monorepos (pnpm workspaces of many packages, one package.json per
~17 files), Node applications, Python services, Django projects, mixed
repositories and documentation sites. What each kind holds, how many of each
a corpus has, how deep its directories go, where its .gitignore files sit
and which share of it is pruned or ignored output comes from the shape table
`bench/corpus_data/shapes.json`, not from this code.

File sizes are drawn from percentiles measured on real packages (npm
tarballs, PyPI sdists, generator output; see bench/corpus_data/LICENSES.md),
and contents are real files (bench/corpus_data/files, tests/python/fixtures)
repeated or cut to the drawn size so that they stay parseable: a Python module is cut between top-level
statements, a package.json stays valid JSON with its real dependencies and
scripts (keys are dropped to shrink it), other text is cut at a line end.

The same arguments give a byte-identical tree (one seeded RNG, fixed
iteration order). Files with the same content are hard links of one another.
Corpora are cached under --cache, keyed by the digest of the shape table,
the files it names and this generator, and reused while those are unchanged.

The table:
  size_percentiles   per kind of file, the sizes at percentile_points
  templates          per kind, the real files its contents come from and how
                     they are shaped to a size (python, package-json, lines,
                     whole: the nearest in size, used unchanged)
  extensions         per kind, the file name endings with their weights
  repositories       the kinds of repository, each with its share of the
                     corpus' files, its range of files per repository, its
                     root files, its units (packages, apps, modules: weight,
                     files per unit, directory templates, manifest, fixed
                     files, .gitignore odds, source directories and kinds)
                     and its ignored output (share, directories, kinds, logs)
Entries are [path, "file", repository-relative path] (a real file used whole),
[path, "kind", kind] (drawn), [path, "lock", kind, size] or [path, "empty"].
Directory templates fill {word} from `words` and {name} with a name unique
in the repository; weights are relative.

    python bench/corpus.py --files 50000 [--seed 1] [--cache DIR]

prints the corpus' directory and a JSON summary (files, bytes, manifests,
.gitignore files, ignored files, files per repository kind, depths).
"""

import argparse
import ast
import bisect
import collections
import hashlib
import json
import os
import pathlib
import random
import shutil
import sys
import tempfile

# Paths in the table are relative to the repository: generator-made files
# the tests already hold (tests/python/fixtures) serve here too.
REPO = pathlib.Path(__file__).resolve().parents[1]
TABLE = REPO / "bench" / "corpus_data" / "shapes.json"
DEFAULT_CACHE = pathlib.Path(tempfile.gettempdir()) / "tessan-bench-corpora"
# package.json keys kept while a manifest is shrunk to its drawn size.
ESSENTIAL_PACKAGE_KEYS = ("name", "version", "private", "type", "scripts", "dependencies", "devDependencies",
                          "peerDependencies", "workspaces", "packageManager", "engines")


def load_shapes(table=TABLE):
    return json.loads(table.read_text())


def referenced_files(shapes):
    """Every file the table names, in a fixed order."""
    refs = {f for spec in shapes["templates"].values() for f in spec["files"]}
    for repo in shapes["repositories"]:
        entries = list(repo["root"])
        for unit in repo["units"]:
            entries += unit.get("fixed", [])
            entries += [[".gitignore", "file", unit[k][1]] for k in ("gitignore", "deep_gitignore") if k in unit]
        refs.update(e[2] for e in entries if e[1] == "file")
    return sorted(refs)


def data_digest(table=TABLE):
    """Identifies the table, the files it names and this generator."""
    digest = hashlib.sha256(pathlib.Path(__file__).read_bytes() + table.read_bytes())
    for relative in referenced_files(load_shapes(table)):
        digest.update(relative.encode() + b"\0" + (REPO / relative).read_bytes() + b"\0")
    return digest.hexdigest()[:12]


def pick(rng, weighted):
    """One item of [[item, weight], ...]."""
    total = sum(w for _item, w in weighted)
    point = rng.uniform(0, total)
    for item, weight in weighted:
        point -= weight
        if point < 0:
            return item
    return weighted[-1][0]


def draw_size(rng, points, percentiles):
    """A size from the measured percentiles, linear between them (the top
    percent above the last point is left out: single outliers of a few
    megabytes would dominate a corpus of this size)."""
    at = rng.uniform(points[0], points[-1])
    i = min(bisect.bisect_right(points, at) - 1, len(points) - 2)
    low, high = percentiles[i], percentiles[i + 1]
    frac = (at - points[i]) / (points[i + 1] - points[i])
    return quantize(int(low + (high - low) * frac))


def quantize(size):
    """Rounds to ~3% so that files of a kind share contents (hard links)."""
    if size < 256:
        return size
    step = 1 << (size.bit_length() - 6)
    return size - size % step


def python_boundaries(text):
    """(head, body, head_ends, body_ends): the module's bytes; the part that
    may be repeated after it (without the docstring and __future__ imports,
    which must come first); the byte offsets where each top-level statement
    ends in head and in body."""
    tree = ast.parse(text)
    lines = text.splitlines(keepends=True)
    starts = [0]
    for line in lines:
        starts.append(starts[-1] + len(line.encode()))

    def end_of(stmt):
        return starts[stmt.end_lineno]

    repeatable = [s for s in tree.body
                  if not (isinstance(s, ast.ImportFrom) and s.module == "__future__")
                  and not (isinstance(s, ast.Expr) and isinstance(s.value, ast.Constant))]
    data = text.encode()
    if not repeatable:
        return data, b"", [end_of(s) for s in tree.body], []
    # Decorators and comments before the first repeatable statement go with it.
    first = repeatable[0]
    body_start = starts[min([first.lineno] + [d.lineno for d in getattr(first, "decorator_list", [])]) - 1]
    return data, data[body_start:], [end_of(s) for s in tree.body], [end_of(s) - body_start for s in repeatable]


class Contents:
    """Real template files shaped to a drawn size, cached per (kind, template, size)."""

    def __init__(self, shapes):
        self.shapes = shapes
        self.templates = {}
        for kind, spec in shapes["templates"].items():
            loaded = [(REPO / f).read_bytes() for f in spec["files"]]
            if spec["shape"] == "python":
                loaded = [python_boundaries(t.decode()) for t in loaded]
            elif spec["shape"] == "package-json":
                loaded = [json.loads(t) for t in loaded]
            self.templates[kind] = (spec["shape"], loaded)
        self.cache = {}

    def file(self, relative):
        return (REPO / relative).read_bytes()

    def draw(self, rng, kind):
        points = self.shapes["percentile_points"]
        return draw_size(rng, points, self.shapes["size_percentiles"][kind])

    def make(self, rng, kind, size=None, name=None):
        """Content of `kind`: drawn size unless given; package.json renamed to `name`."""
        shape, loaded = self.templates[kind]
        if size is None:
            size = self.draw(rng, kind)
        index = rng.randrange(len(loaded))
        if shape == "package-json":
            return shaped_package_json(loaded, size, name)
        key = (kind, index, size)
        if key not in self.cache:
            if shape == "python":
                self.cache[key] = shaped_python(loaded[index], size)
            elif shape == "whole":
                # Small configuration files, used whole: the nearest in size.
                self.cache[key] = min(loaded, key=lambda t: (abs(len(t) - size), t))
            else:
                self.cache[key] = shaped_lines(loaded[index], size)
        return self.cache[key]


def shaped_lines(template, size):
    if not template or size == 0:
        return b""
    data = template * (size // len(template) + 1)
    cut = data.rfind(b"\n", 0, size + 1)
    return data[:cut + 1] if cut > 0 else data[:size]


def shaped_python(parsed, size):
    """Whole top-level statements of the module, its body repeated if needed."""
    head, body, head_ends, body_ends = parsed
    if size <= len(head) or not body_ends:
        i = bisect.bisect_right(head_ends, size)
        return head[:head_ends[i - 1]] if i else b""
    repeats = (size - len(head)) // len(body)
    out = head + body * repeats
    rest = size - len(out)
    i = bisect.bisect_right(body_ends, rest)
    return out + (body[:body_ends[i - 1]] if i else b"")


def shaped_package_json(templates, size, name):
    """The smallest real manifest at least `size` bytes long, renamed, with
    its optional keys dropped from the end until it fits."""
    def render(doc):
        return (json.dumps(doc, indent=2, ensure_ascii=False) + "\n").encode()

    docs = []
    for template in templates:
        doc = dict(template)
        if name is not None:
            doc["name"] = name
        docs.append(doc)
    docs.sort(key=lambda d: len(render(d)))
    doc = next((d for d in docs if len(render(d)) >= size), docs[-1])
    optional = [k for k in doc if k not in ESSENTIAL_PACKAGE_KEYS]
    while optional and len(render(doc)) > size:
        del doc[optional.pop()]
    return render(doc)


class Tree:
    """Writes one corpus: counts files and links identical contents."""

    def __init__(self, root):
        self.root = root
        self.dirs = set()
        self.first = {}
        self.stats = collections.Counter()
        self.depths = collections.Counter()
        self.by_repo = collections.Counter()

    def write(self, path, data, repo, role="source"):
        full = self.root / path
        parent = full.parent
        if parent not in self.dirs:
            parent.mkdir(parents=True, exist_ok=True)
            self.dirs.add(parent)
        key = hashlib.blake2b(data, digest_size=16).digest() if data else None
        if key in self.first:
            os.link(self.first[key], full)
        else:
            full.write_bytes(data)
            if key is not None:
                self.first[key] = full
        self.stats["files"] += 1
        self.stats["bytes"] += len(data)
        self.stats[role] += 1
        name = path.rsplit("/", 1)[-1]
        if name == "package.json":
            self.stats["package.json"] += 1
        elif name == ".gitignore":
            self.stats[".gitignore"] += 1
        self.depths[path.count("/")] += 1
        self.by_repo[repo] += 1


class RepoWriter:
    """One repository of a kind of the table, with exactly `budget` files."""

    def __init__(self, tree, contents, shapes, rng, spec, base, budget):
        self.tree, self.contents, self.shapes, self.rng = tree, contents, shapes, rng
        self.spec, self.base, self.budget = spec, base, budget
        self.kind = spec["name"]
        self.left = budget
        self.counter = 0
        self.serial = 0

    def word(self):
        return self.rng.choice(self.shapes["words"])

    def fill(self, template):
        """A directory template with {word} and {name} filled in ({name} unique in the repository)."""
        out = template
        while "{word}" in out:
            out = out.replace("{word}", self.word(), 1)
        if "{name}" in out:
            self.counter += 1
            out = out.replace("{name}", f"{self.word()}-{self.counter}")
        return out

    def put(self, path, data, role="source"):
        if self.left <= 0:
            return False
        path = path.replace("/./", "/").removeprefix("./")
        self.tree.write(f"{self.base}/{path}", data, self.kind, role)
        self.left -= 1
        return True

    def entry(self, entry, directory, name=None):
        """An entry [path, source, ...] of the table: a file of corpus_data,
        a drawn file of a kind, an empty file or a lock file of a fixed size."""
        path, source = entry[0], entry[1]
        if source == "file":
            data = self.contents.file(entry[2])
        elif source == "kind":
            data = self.contents.make(self.rng, entry[2], name=name)
        elif source == "lock":
            data = self.contents.make(self.rng, entry[2], size=entry[3])
        else:
            data = b""
        return self.put(f"{directory}/{path}" if directory else path, data, "manifest" if name else "source")

    def extension(self, kind):
        return pick(self.rng, self.shapes["extensions"][kind])

    def source(self, directory, kind):
        """A file name unique in the repository (units may share a directory)."""
        self.serial += 1
        stem = f"{self.word()}_{self.serial}" if kind == "py" else f"{self.word()}{self.serial}"
        return f"{directory}/{stem}{self.extension(kind)}"

    def write(self):
        for entry in self.spec["root"]:
            self.entry(entry, "")
        body = self.left
        ignored = self.spec["ignored"]
        n_ignored = round(body * ignored["share"])
        n_logs = round(body * ignored["logs"])
        units_left = body - n_ignored - n_logs
        unit_types = [(u, u["weight"]) for u in self.spec["units"]]
        while units_left > 0:
            unit = pick(self.rng, unit_types)
            n = min(unit["files"], units_left)
            self.unit(unit, n)
            units_left -= n
        for i in range(n_ignored):
            directory = self.fill(pick(self.rng, ignored["dirs"]))
            kind = pick(self.rng, ignored["kinds"])
            path = self.source(directory, kind)
            if directory.endswith("__pycache__"):
                path = path.rsplit(".", 1)[0] + ".cpython-312.pyc"
            self.put(path, self.contents.make(self.rng, kind), "ignored")
        for i in range(n_logs):
            where = self.rng.choice(["", "logs/"])
            self.put(f"{where}{self.word()}-{i}.log", self.contents.make(self.rng, "other"), "ignored")
        # Rounding may leave a file or two: more sources at the root.
        while self.left > 0:
            self.put(self.source("misc", "doc"), self.contents.make(self.rng, "doc"))

    def unit(self, unit, n):
        """A package, an app or a module directory of `n` files."""
        stop = self.budget - self.left + n
        unit_dir = self.fill(pick(self.rng, unit["dirs"]))
        left = lambda: stop - (self.budget - self.left)  # noqa: E731
        if "manifest" in unit:
            path, kind = unit["manifest"]
            name = unit_dir.rsplit("/", 1)[-1]
            if "/@" in unit_dir:
                name = "@" + unit_dir.rsplit("/@", 1)[1]
            self.entry([path, "kind", kind], unit_dir, name=name)
        for entry in unit.get("fixed", []):
            if left() <= 0:
                return
            self.entry(entry, unit_dir)
        if "gitignore" in unit and left() > 0 and self.rng.random() < unit["gitignore"][0]:
            self.entry([".gitignore", "file", unit["gitignore"][1]], unit_dir)
        if left() <= 0:
            return
        dirs = [f"{unit_dir}/{self.fill(pick(self.rng, unit['sources']))}" for _ in range(1 + left() // 6)]
        if "fixture_manifest" in unit and self.rng.random() < unit["fixture_manifest"]:
            fixtures = [d for d in dirs if "/fixtures/" in d]
            if fixtures and left() > 0:
                self.entry(["package.json", "kind", "package-json"], fixtures[0], name=f"fixture-{self.counter}")
        if "deep_gitignore" in unit and left() > 0 and self.rng.random() < unit["deep_gitignore"][0]:
            self.entry([".gitignore", "file", unit["deep_gitignore"][1]], self.rng.choice(dirs))
        while left() > 0:
            kind = pick(self.rng, unit["kinds"])
            self.put(self.source(self.rng.choice(dirs), kind), self.contents.make(self.rng, kind))


def plan(shapes, files, rng):
    """[(kind spec, budget)] of the repositories, in writing order."""
    specs = shapes["repositories"]
    targets = [round(files * s["share"]) for s in specs]
    targets[0] += files - sum(targets)
    repos = []
    for spec, target in zip(specs, targets):
        low, high = spec["files"]
        while target > 0:
            size = rng.randint(low, high)
            if size > target or target - size < low:
                size = target
            repos.append((spec, size))
            target -= size
    return repos


def write_corpus(root, files, seed=1, shapes=None):
    """Writes a corpus of exactly `files` files under `root`; returns its summary."""
    shapes = shapes or load_shapes()
    rng = random.Random(seed)
    contents = Contents(shapes)
    tree = Tree(pathlib.Path(root))
    counters = collections.Counter()
    for spec, budget in plan(shapes, files, rng):
        counters[spec["name"]] += 1
        base = f"{spec['name']}-{counters[spec['name']]:03d}"
        RepoWriter(tree, contents, shapes, rng, spec, base, budget).write()
    stats = dict(tree.stats)
    return {
        "files": stats.get("files", 0),
        "bytes": stats.get("bytes", 0),
        "mean_size": round(stats.get("bytes", 0) / max(1, stats.get("files", 0))),
        "package_json": stats.get("package.json", 0),
        "gitignore": stats.get(".gitignore", 0),
        "manifests": stats.get("manifest", 0),
        "ignored": stats.get("ignored", 0),
        "repositories": dict(sorted(counters.items())),
        "files_by_kind": dict(sorted(tree.by_repo.items())),
        "depths": {str(d): n for d, n in sorted(tree.depths.items())},
    }


def corpus(files, seed=1, cache=DEFAULT_CACHE):
    """(tree, summary) of the cached corpus, written first if absent."""
    cache = pathlib.Path(cache)
    digest = data_digest()
    home = cache / f"corpus-{digest}-{files}-s{seed}"
    summary_file = home / "summary.json"
    if summary_file.exists():
        return home / "tree", json.loads(summary_file.read_text())
    cache.mkdir(parents=True, exist_ok=True)
    # Corpora of an older table or generator are of no further use.
    for old in cache.glob("corpus-*"):
        if not old.name.startswith(f"corpus-{digest}-"):
            shutil.rmtree(old, ignore_errors=True)
    staging = pathlib.Path(tempfile.mkdtemp(prefix=".staging-", dir=cache))
    try:
        summary = write_corpus(staging / "tree", files, seed)
        (staging / "summary.json").write_text(json.dumps(summary, indent=1))
        staging.rename(home)
    finally:
        shutil.rmtree(staging, ignore_errors=True)
    return home / "tree", summary


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--files", type=int, required=True)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--cache", default=str(DEFAULT_CACHE), help="where corpora are kept and reused")
    args = parser.parse_args()
    if args.files <= 0:
        parser.error("--files must be positive")
    tree, summary = corpus(args.files, args.seed, args.cache)
    print(tree)
    json.dump(summary, sys.stdout, indent=1)
    print()


if __name__ == "__main__":
    main()
