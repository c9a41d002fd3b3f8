"""The Python parser against CPython's own: acceptance and module-level facts
over the standard library, and rejection over a corpus of broken modules."""
import collections
import warnings

import pytest

from support.pysyntax_mutations import corpus
from support.pysyntax_probe import ast_accepts, ast_facts, ast_tree, check_snippets, our_facts, parse_files, stdlib_files


@pytest.fixture(scope="module")
def stdlib():
    files = []
    for path in stdlib_files():
        data = path.read_bytes()
        try:
            data.decode("utf-8")
        except UnicodeDecodeError:
            continue  # another declared encoding: not text we are given
        files.append((path, data))
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        # ast's module-level facts per file, None where CPython rejects it
        expected_facts = {}
        for path, data in files:
            tree = ast_tree(data)
            expected_facts[path] = ast_facts(data, tree) if tree is not None else None
    return files, expected_facts, {r["path"]: r for r in parse_files([p for p, _ in files])}


def test_stdlib_errors_exactly_where_ast_rejects(stdlib):
    files, expected_facts, records = stdlib
    false_errors = [(str(p), records[str(p)]["errors"][0]) for p, _ in files
                    if expected_facts[p] is not None and records[str(p)]["errors"]]
    # ast.parse of bytes also judges the coding declaration, which is not
    # the parser's business: those files are left out of the missed list.
    missed = [str(p) for p, data in files if expected_facts[p] is None and not records[str(p)]["errors"]
              and b"coding" not in data[:200]]
    assert len(files) > 1500
    assert false_errors == []
    assert missed == []


def test_stdlib_module_facts_equal_ast(stdlib):
    files, expected_facts, records = stdlib
    mismatches = collections.defaultdict(list)
    for path, data in files:
        if expected_facts[path] is None:
            continue
        expected = expected_facts[path]
        ours = our_facts(records[str(path)])
        for key, want in expected.items():
            got = ours[key]
            if key == "stmts" and len(got) == len(want):
                # decorated definitions: ast starts them at `def`/`class`
                got = [[g[0], None if w[1] is None else g[1], g[2]] for g, w in zip(got, want)]
            if got != want:
                mismatches[key].append(str(path))
    assert dict(mismatches) == {}


def test_mutation_corpus_rejected_like_ast():
    files = [p for p in stdlib_files() if p.stat().st_size < 8000]
    items = list(corpus(files, per_file=6))
    assert len(items) > 3000
    ours = check_snippets([mutant for _, _, mutant in items])
    disagreements = collections.Counter()
    examples = {}
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        for (path, kind, mutant), (count, _, message) in zip(items, ours):
            cpython_accepts = ast_accepts(mutant)
            if cpython_accepts != (count == 0):
                key = (kind, "we reject" if cpython_accepts else "we accept")
                disagreements[key] += 1
                examples.setdefault(key, (str(path), message))
    agreement = 1 - sum(disagreements.values()) / len(items)
    assert agreement >= 0.995, (agreement, dict(disagreements), examples)
