"""Node repositories end to end: project templates and hand-made monorepos
scanned from disk and checked against their expected `to_json()`, the same
repositories driven through `analyze` to completion, and the wiring of Node
discovery problems into the result.

Fixtures live in fixtures/node/repos (see fixtures/node/README.md for how
they were made); expected documents in fixtures/node/golden. Set
TESSAN_UPDATE_GOLDEN=1 to rewrite the expected documents, then review the
diff."""

import json
import pathlib

import pytest

import tessan
from support import request_loop
from support.golden import check_common_orders, document, expected_document

FIXTURES = pathlib.Path(__file__).parent / "fixtures" / "node"
REPOS = FIXTURES / "repos"
GOLDEN = FIXTURES / "golden"
NAMES = sorted(p.name for p in REPOS.iterdir() if p.is_dir())


def check_orders(doc):
    """Orders every result keeps, whatever the repository."""
    check_common_orders(doc)
    for app in doc["applications"]:
        evidence = [(e["path"], e["kind"], e["detail"]) for e in app["evidence"]]
        assert evidence == sorted(set(evidence))
        for deps in app["dependencies"]:
            if deps["ecosystem"] == "node":
                keys = [(d["group"], d["name"]) for d in deps["declared"]]
                assert keys == sorted(keys)
        assert sum(t["role"] == "primary" for t in app["technologies"]) >= 1


@pytest.mark.parametrize("name", NAMES)
def test_repository_scans_to_its_golden_document(name):
    got = document(tessan.scan(str(REPOS / name)))
    check_orders(got)
    expected = expected_document(got, GOLDEN / f"{name}.json")
    # Compared as text so that key order counts too.
    assert json.dumps(got, indent=1) == json.dumps(expected, indent=1)


@pytest.mark.parametrize("name", NAMES)
def test_analyze_driven_to_completion_agrees_with_scan(name):
    # Hinting every script lets the module read the sources scan reads.
    outcome = request_loop.drive_tree(REPOS / name, hints={"script_patterns": ["*.py", "*.ts", "*.js"]})
    request_loop.assert_matches_scan(REPOS / name, outcome)
    # A parse problem makes an inventory's answer partial, not a scan's.
    scanned = tessan.scan(str(REPOS / name))
    unparsed = any(d.code in ("TS201", "TS203") for d in scanned.diagnostics)
    assert outcome.result.completeness == ("partial" if unparsed else scanned.completeness)


def analyze(files, **options):
    """`files`: path → content (str), or None for a listed file without content."""
    listing = [{"path": p, "size": len(c.encode()) if c is not None else 0} for p, c in files.items()]
    contents = {p: c.encode() for p, c in files.items() if c is not None}
    return tessan.analyze(listing, contents, **options)


def diagnostics(result, code):
    return [(d.path, d.message) for d in result.diagnostics if d.code == code]


def test_manifests_are_requested_first_and_pending_ones_are_no_error():
    result = analyze({"package.json": None, "web/package.json": None, "web/index.html": None})
    assert result.status == "needs_files"
    assert [(r.path, r.reason) for r in result.file_requests] == [
        ("package.json", "application manifest"), ("web/package.json", "application manifest")]
    assert diagnostics(result, "TS203") == []


def test_parse_problems_become_ts203_per_file():
    result = analyze({
        "package.json": '{"name": 3, "workspaces": {"nohoist": []}}',
        "pnpm-workspace.yaml": "packages:\n  - 'apps/*'\n  foo: bar\n",
        "apps/a/package.json": "[1, 2]",
        "apps/b/package.json": "",
    })
    prefix = "Node manifest or workspace metadata could not be parsed: "
    assert diagnostics(result, "TS203") == [
        ("apps/a/package.json", prefix + "package.json root must be an object"),
        ("apps/b/package.json", prefix + "invalid JSON: EOF while parsing a value at line 1 column 0"),
        ("package.json", prefix + "`name` must be a string"),
        ("package.json", prefix + "`workspaces` object must contain a `packages` array"),
        ("pnpm-workspace.yaml", prefix + "line 3: expected a `- <workspace glob>` list item"),
    ]


@pytest.mark.parametrize("unavailable", ["declared", "too_large"])
def test_unreadable_manifest_still_gives_a_package(unavailable):
    manifest = '{"devDependencies": {"vite": "^5"}}'
    files = [{"path": "package.json", "size": len(manifest)}, {"path": "index.html", "size": 0}]
    if unavailable == "declared":
        result = tessan.analyze(files, {"package.json": None, "index.html": b""})
    else:
        result = tessan.analyze(files, {"package.json": manifest.encode(), "index.html": b""}, max_file_bytes=8)
    assert diagnostics(result, "TS203") == [
        ("package.json", "Node manifest or workspace metadata could not be parsed: "
                         "package.json is unavailable, too large, non-UTF-8, or unreadable")]
    # The package is seen (a Node repository), but without its manifest
    # facts it shows no application.
    assert [d.code for d in result.diagnostics if d.code in ("TS100", "TS102")] == ["TS102"]


def test_node_ecosystem_off_reads_no_package_json():
    result = analyze({"package.json": '{"dependencies": {"next": "14"}}'}, ecosystems=["python"])
    assert result.applications == []


def test_python_and_node_in_one_directory_merge_into_one_application():
    result = analyze({
        "pyproject.toml": '[project]\nname = "svc"\ndependencies = ["django>=5"]\n',
        "manage.py": "",
        "package.json": '{"name": "svc-ui", "dependencies": {"next": "14.2.0", "react": "18"},'
                        ' "scripts": {"build": "next build"}}',
    })
    [app] = result.applications
    assert app.name == "svc"
    assert [(t.name, t.role) for t in app.technologies if t.role == "primary"] == [
        ("django", "primary"), ("nextjs", "primary")]
    # The empty manage.py names no settings: Django's entrypoint is unknown.
    assert [(d.code, d.path) for d in app.diagnostics] == [("TS101", "."), ("TS506", ".")]
    assert [s.ecosystem for s in app.dependencies] == ["node", "python"]
    assert app.python is not None and app.node is not None
    assert app.build_scripts[0].argv == ["next", "build"]


def test_many_packages_and_patterns_stay_quick_and_exact():
    files = {"package.json": json.dumps({"workspaces": [f"pkgs/p{i}" for i in range(300)] + ["pkgs/{a,b,c}*"]})}
    for i in range(1000):
        files[f"pkgs/p{i}/package.json"] = json.dumps({"name": f"p{i}", "dependencies": {"vite": "5"}})
        files[f"pkgs/p{i}/index.html"] = ""
        files[f"pkgs/p{i}/src/main.ts"] = ""
    result = analyze(files)
    assert len(result.applications) == 1000
    assert result.applications[0].application_dir == "pkgs/p0"
    ts = [t for t in result.applications[0].technologies if t.name == "typescript"]
    assert [e.path for e in ts[0].evidence] == ["pkgs/p0/src/main.ts"]
