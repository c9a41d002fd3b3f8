"""The request loop of analyze() driven to completion over directory trees,
compared with scan() of the same tree, and run from several threads."""

import concurrent.futures
import json
import pathlib

import pytest

import tessan
from support import request_loop
from support.trees import write_tree

FIXTURES = pathlib.Path(__file__).parent / "fixtures"
TREES = sorted(p for p in (FIXTURES / "python").iterdir() if p.is_dir()) + sorted(
    p for p in (FIXTURES / "node" / "repos").iterdir() if p.is_dir()
)

# A caller may also hint every Python file; the findings must not change.
ALL_SCRIPTS = {"script_patterns": ["*.py", "*.ts", "*.js"]}


@pytest.mark.parametrize("hinted", [False, True], ids=["no-hints", "all-scripts"])
@pytest.mark.parametrize("root", TREES, ids=lambda p: p.name)
def test_loop_converges_and_matches_scan(root, hinted):
    outcome = request_loop.drive_tree(root, **({"hints": ALL_SCRIPTS} if hinted else {}))
    # One class per answer: never more calls than classes plus one, unless a
    # class needed more than one batch.
    assert outcome.calls <= 6 + sum(len(b) >= 16 for b in outcome.batches)
    if hinted:
        request_loop.assert_matches_scan(root, outcome)
    else:
        # Without hints no source module outside the app search is uploaded,
        # so variables read only there are seen by `scan` alone, and the
        # applications that have such modules say so.
        expected = request_loop.findings(tessan.scan(str(root)))
        got = request_loop.findings(outcome.result)
        partial = {d["path"] for d in got["diagnostics"] if d["code"] == request_loop.PARTIAL_SEARCH}
        assert partial <= {app["application_dir"] for app in got["applications"]}
        got = request_loop.without_code(got, request_loop.PARTIAL_SEARCH)
        for doc in (expected, got):
            for app in doc["applications"]:
                app.pop("env_vars")
        assert got == expected


VITE_APP = '{"name": "site", "dependencies": {"react": "^18", "vite": "^5"}, "scripts": {"build": "vite build"}}'

MONOREPO = {
    # Nothing below an ignored directory comes back, whether a rule of the
    # same file or of a nested one tries to re-include it (as git does).
    ".gitignore": "dist/\n*.log\n!dist/other/package.json\n",
    "dist/site/.gitignore": "!package.json\n",
    "dist/site/package.json": VITE_APP,
    "dist/other/package.json": VITE_APP,
    "web/.gitignore": "!keep.log\n",
    "web/keep.log": "x",
    "web/other.log": "x",
    "a.log": "x",
    "dist/package.json": "{}",
    "web/package.json": '{"name": "web", "dependencies": {"react": "^18", "vite": "^5"}, "scripts": {"build": "vite build"}}',
    "web/vite.config.ts": "export default {}\n",
    "web/.nvmrc": "20\n",
    "api/pyproject.toml": '[project]\nname = "api"\ndependencies = ["flask>=3"]\n',
    "api/requirements/base.txt": "flask\n",
    "api/.python-version": "3.12\n",
    "api/app.py": "from flask import Flask\napp = Flask(__name__)\n",
    "node_modules/x/package.json": "{}",
    "venv/lib/site.py": "",
    "build/PKG-INFO": "",
    "build/lib/x.py": "",
    "tools/env/y.py": "",
}


def test_loop_on_a_tree_with_ignore_files_pruning_and_several_classes(tmp_path):
    write_tree(tmp_path, MONOREPO)
    outcome = request_loop.drive_tree(tmp_path)
    classes = [sorted({p for _path, _reason, p in batch}) for batch in outcome.batches if batch]
    assert classes[0] == [0]
    assert [c[0] for c in classes] == sorted(c[0] for c in classes)
    requested = {path for batch in outcome.batches for path, _r, _p in batch}
    hidden = {"a.log", "web/other.log", "dist/package.json", "dist/site/package.json", "dist/other/package.json"}
    assert not requested & (hidden | {"node_modules/x/package.json"})
    request_loop.assert_matches_scan(tmp_path, outcome)


def test_unavailable_files_end_the_loop_with_a_partial_result(tmp_path):
    write_tree(tmp_path, MONOREPO)
    outcome = request_loop.drive_tree(tmp_path, unavailable={"web/package.json"})
    assert outcome.contents["web/package.json"] is None
    assert outcome.result.completeness == "partial"


def test_concurrent_calls_give_the_serial_results(tmp_path):
    inventories = []
    for i in range(6):
        root = tmp_path / f"repo{i}"
        tree = dict(MONOREPO)
        tree[f"svc{i}/pyproject.toml"] = f'[project]\nname = "svc{i}"\ndependencies = ["django"]\n'
        write_tree(root, tree)
        files, available = request_loop.list_tree(root)
        inventories.append((files, available))

    def run(inventory):
        files, available = inventory
        # Half-way through the loop: everything but the scripts supplied.
        contents = {p: b for p, b in available.items() if not p.endswith(".py")}
        return [tessan.analyze(files, contents).to_json() for _ in range(5)]

    serial = [run(inv) for inv in inventories]
    with concurrent.futures.ThreadPoolExecutor(max_workers=6) as pool:
        parallel = list(pool.map(run, inventories * 3))
    assert parallel == serial * 3
    assert all(len(set(runs)) == 1 for runs in serial)
    assert json.loads(serial[0][0])["applications"]


FASTAPI_APP = "from fastapi import FastAPI\napp = FastAPI()\n"


@pytest.mark.parametrize(
    "tree",
    [
        # Bytes that are not UTF-8 and a line that is no valid pattern: git
        # drops that line silently and applies the rest, byte for byte.
        {".gitignore": b"caf\xe9/\n[unclosed\nsecret/\n", "secret/package.json": VITE_APP, "web/package.json": VITE_APP},
        {".gitignore": b"\xff\xfe\r\nsecret/\r\n", "secret/package.json": VITE_APP},
        {"web/.gitignore": b"[[[[\n]]]]\n*.log\n", "web/package.json": VITE_APP, "web/a.log": "x"},
    ],
    ids=["invalid-line-and-latin1", "utf16-bom-crlf", "nested-brackets"],
)
def test_ignore_files_with_foreign_bytes_or_invalid_lines_apply_alike(tmp_path, tree):
    write_tree(tmp_path, tree)
    outcome = request_loop.drive_tree(tmp_path)
    request_loop.assert_matches_scan(tmp_path, outcome)
    assert outcome.result.completeness == "complete"
    assert not [d for d in outcome.result.diagnostics if d.code == "TS801"]
    requested = {path for batch in outcome.batches for path, _r, _p in batch}
    assert "secret/package.json" not in requested


@pytest.mark.parametrize(
    "tree, hints",
    [
        # A project without a FastAPI dependency, because it has no manifest
        # or one that does not parse, is searched by convention all the same.
        ({"main.py": FASTAPI_APP}, None),
        ({"pyproject.toml": '[project\nname = "x"\ndependencies = ["fastapi"]\n', "app/main.py": FASTAPI_APP}, None),
        ({"requirements.txt": "uvicorn\n", "api.py": FASTAPI_APP, "app.py": "x = (\n"}, None),
        # Hinted scripts are uploaded for the variables of any Python
        # project, not only of one that declares FastAPI.
        ({"pyproject.toml": '[project\nname = "x"\n', "app/__init__.py": "", "app/main.py": FASTAPI_APP,
          "app/config.py": "import os\nDB = os.environ['DATABASE_URL']\n"}, ALL_SCRIPTS),
    ],
    ids=["no-manifest", "invalid-pyproject", "undeclared-syntax-error", "undeclared-variables"],
)
def test_loop_reads_the_modules_scan_reads(tmp_path, tree, hints):
    write_tree(tmp_path, tree)
    outcome = request_loop.drive_tree(tmp_path, **({"hints": hints} if hints else {}))
    request_loop.assert_matches_scan(tmp_path, outcome)
    assert outcome.result.applications
