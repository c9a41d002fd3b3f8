"""The benchmark corpus generator: deterministic, shaped by its table, with
contents the analysis can really read, and a corpus on which the request
loop of analyze() finds what scan() finds."""

import ast
import collections
import hashlib
import json
import os
import pathlib
import random
import sys

import pytest

import tessan
from support import request_loop

BENCH = pathlib.Path(__file__).resolve().parents[2] / "bench"
sys.path.insert(0, str(BENCH))
import corpus  # noqa: E402

SHAPES = corpus.load_shapes()
FILES = 1500


def tree_digest(root):
    """path -> sha256 of every file below root."""
    out = {}
    for dirpath, _dirs, files in os.walk(root):
        for name in files:
            full = pathlib.Path(dirpath, name)
            out[full.relative_to(root).as_posix()] = hashlib.sha256(full.read_bytes()).hexdigest()
    return out


@pytest.fixture(scope="module")
def generated(tmp_path_factory):
    root = tmp_path_factory.mktemp("corpus") / "tree"
    summary = corpus.write_corpus(root, FILES, seed=7)
    return root, summary, tree_digest(root)


def test_same_arguments_give_a_byte_identical_tree(generated, tmp_path):
    root, summary, digest = generated
    again = corpus.write_corpus(tmp_path / "again", FILES, seed=7)
    assert again == summary
    assert tree_digest(tmp_path / "again") == digest
    other = corpus.write_corpus(tmp_path / "other", FILES, seed=8)
    assert tree_digest(tmp_path / "other") != digest
    assert other["files"] == FILES


def test_corpus_has_the_files_and_repository_kinds_of_the_table(generated):
    root, summary, digest = generated
    assert len(digest) == summary["files"] == FILES
    shares = {spec["name"]: spec["share"] for spec in SHAPES["repositories"]}
    per_kind = collections.Counter(path.split("/", 1)[0].rsplit("-", 1)[0] for path in digest)
    assert set(per_kind) == set(shares)
    for kind, share in shares.items():
        assert abs(per_kind[kind] - FILES * share) <= 1, (kind, per_kind[kind])


def test_monorepos_have_real_manifest_density_gitignores_and_pruned_output(generated):
    root, _summary, digest = generated
    mono = [p for p in digest if p.startswith(("js-monorepo-", "js-workspaces-"))]
    manifests = [p for p in mono if p.endswith("/package.json")]
    # Real framework monorepos hold one package.json per ~17 files.
    assert 12 <= len(mono) / len(manifests) <= 24, len(mono) / len(manifests)
    depths = {p.count("/") for p in digest if p.endswith("/.gitignore")}
    assert len(depths) >= 3, depths
    pruned = [p for p in digest
              if any(part in ("node_modules", ".venv", "venv", "__pycache__", "dist") for part in p.split("/"))
              or p.endswith(".log")]
    assert 0.02 * FILES <= len(pruned) <= 0.12 * FILES, len(pruned)
    assert any("/test/fixtures/" in p for p in digest)


def test_contents_stay_parseable_with_real_dependencies_and_variables(generated):
    root, _summary, digest = generated
    environ_reads = 0
    names = collections.defaultdict(list)
    for path in digest:
        data = (root / path).read_bytes()
        if path.endswith("package.json"):
            doc = json.loads(data)
            assert doc["name"] and (doc.get("dependencies") or doc.get("devDependencies")), path
            names[path.split("/", 1)[0]].append(doc["name"])
        elif path.endswith(".py") and "__pycache__" not in path:
            tree = ast.parse(data, path)
            environ_reads += b"os.environ" in data
            assert data == b"" or any(isinstance(n, (ast.Import, ast.ImportFrom)) for n in tree.body), path
    assert environ_reads >= 20
    for repo, repo_names in names.items():
        assert len(repo_names) == len(set(repo_names)), f"duplicate package names in {repo}"


PY_TEMPLATE = corpus.python_boundaries(
    '"""Doc."""\nfrom __future__ import annotations\n\nimport os\n\n\n@decorate\ndef read():\n'
    '    return os.environ["HOME"]\n\nVALUE = os.environ.get("PORT", "8000")\n')


@pytest.mark.parametrize("size", [0, 10, 60, 120, 200, 1000, 5000])
def test_python_is_cut_between_statements_and_repeats_without_its_header(size):
    data = corpus.shaped_python(PY_TEMPLATE, size)
    assert len(data) <= max(size, 0)
    tree = ast.parse(data)  # __future__ after other statements would be a SyntaxError
    assert data.count(b"__future__") <= 1 and data.count(b'"""Doc."""') <= 1
    if size >= len(PY_TEMPLATE[0]):
        assert len(data) > size - len(PY_TEMPLATE[1])
        assert any(isinstance(n, ast.FunctionDef) and n.decorator_list for n in tree.body)


@pytest.mark.parametrize("size", [0, 300, 1000, 4000, 100000])
def test_package_json_shrinks_by_optional_keys_and_keeps_scripts_and_dependencies(size):
    templates = [json.loads((corpus.REPO / f).read_bytes()) for f in SHAPES["templates"]["package-json"]["files"]]
    doc = json.loads(corpus.shaped_package_json(templates, size, "@scope/pkg-1"))
    assert doc["name"] == "@scope/pkg-1" and doc["scripts"]
    assert doc.get("dependencies") or doc.get("devDependencies")
    assert set(doc) - set(corpus.ESSENTIAL_PACKAGE_KEYS) == set() or len(json.dumps(doc, indent=2)) + 1 <= size


def test_sizes_follow_the_measured_percentiles():
    points = SHAPES["percentile_points"]
    percentiles = SHAPES["size_percentiles"]["py"]
    rng = random.Random(1)
    sizes = sorted(corpus.draw_size(rng, points, percentiles) for _ in range(4000))
    assert sizes[0] >= percentiles[0] and sizes[-1] <= percentiles[-1]
    median = sizes[len(sizes) // 2]
    assert 0.8 * percentiles[points.index(50)] <= median <= 1.2 * percentiles[points.index(50)]


def test_request_loop_on_a_generated_corpus_finds_what_scan_finds(tmp_path):
    root = tmp_path / "tree"
    corpus.write_corpus(root, 800, seed=3)
    outcome = request_loop.drive_tree(root)
    assert outcome.result.status == "complete"
    got = request_loop.without_code(request_loop.findings(outcome.result), request_loop.PARTIAL_SEARCH)
    expected = request_loop.findings(tessan.scan(str(root)))
    assert len(got["applications"]) >= 5, "the corpus holds applications of every kind"
    # Without hints the caller uploads the files the analysis asks for, not
    # every module: each application's variables are those of scan() found
    # in the uploaded files, and an application missing some says so.
    flagged = {app.application_dir for app in outcome.result.applications
               if any(d.code == request_loop.PARTIAL_SEARCH for d in app.diagnostics)}
    for app, scanned in zip(got["applications"], expected["applications"]):
        assert app["application_dir"] == scanned["application_dir"]
        found, all_vars = app.pop("env_vars"), scanned.pop("env_vars")
        assert all(var in all_vars for var in found), app["application_dir"]
        assert len(found) == len(all_vars) or app["application_dir"] in flagged
    assert got == expected
