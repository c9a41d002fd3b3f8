"""Workspaces through `scan`: moving up from a member to the workspace root
(for relative, absolute and linked roots alike), the Workspace record, and
agreement with `analyze` of the workspace root."""

import json
import os
import pathlib

import pytest

import tessan
from support.request_loop import drive_tree, findings
from support.trees import write_tree

FASTAPI = '[project]\nname = "{}"\ndependencies = ["fastapi"]\n'
MAIN = "from fastapi import FastAPI\napp = FastAPI()\n"


def uv_repo(root: pathlib.Path) -> pathlib.Path:
    """A uv workspace with two FastAPI members and a pure workspace root."""
    repo = root / "repo"
    write_tree(
        repo,
        {
            "pyproject.toml": '[tool.uv.workspace]\nmembers = ["apps/*"]\n',
            "apps/api/pyproject.toml": FASTAPI.format("api"),
            "apps/api/app/__init__.py": "",
            "apps/api/app/main.py": MAIN,
            "apps/api/sub/notes.txt": "",
            "apps/web/pyproject.toml": FASTAPI.format("web"),
            "apps/web/app/__init__.py": "",
            "apps/web/app/main.py": MAIN,
        },
    )
    return repo


def without_root(result) -> dict:
    doc = json.loads(result.to_json())
    del doc["root"]
    return doc


def test_scan_from_a_member_walks_the_workspace(tmp_path):
    repo = uv_repo(tmp_path)
    result = tessan.scan(str(repo / "apps" / "api"))
    assert (result.upload_root, result.scan_origin) == ("../..", "apps/api")
    ws = result.workspace
    assert (ws.kind, ws.path, ws.virtual_root, ws.members) == ("uv", ".", True, [".", "apps/api", "apps/web"])
    # The sibling member is only visible when the walk starts at the workspace root.
    assert [a.application_dir for a in result.applications] == ["apps/api", "apps/web"]


# (working directory, root argument), both relative to tmp_path; every one
# names repo/apps/api (or a directory inside it).
RELATIVE_ROOTS = [
    pytest.param(".", "repo/apps/api", "apps/api", id="below-cwd"),
    pytest.param("repo/apps/api", ".", "apps/api", id="dot-inside-member"),
    pytest.param("repo/apps", "api", "apps/api", id="one-component"),
    pytest.param("repo/apps/web", "../api", "apps/api", id="dot-dot"),
    pytest.param("repo/apps/api/sub", "..", "apps/api", id="parent-of-cwd"),
    pytest.param("repo/apps/api", "./sub/", "apps/api/sub", id="inside-member"),
]


@pytest.mark.parametrize("cwd, root, origin", RELATIVE_ROOTS)
def test_relative_root_climbs_like_the_absolute_one(tmp_path, monkeypatch, cwd, root, origin):
    uv_repo(tmp_path)
    monkeypatch.chdir(tmp_path / cwd)
    absolute = tessan.scan(os.path.abspath(root))
    relative = tessan.scan(root)
    assert relative.root == root
    assert relative.scan_origin == origin
    assert relative.upload_root == "/".join([".."] * (origin.count("/") + 1))
    assert without_root(relative) == without_root(absolute)
    assert relative.workspace.members == [".", "apps/api", "apps/web"]


def test_root_through_a_linked_directory(tmp_path, monkeypatch):
    repo = uv_repo(tmp_path)
    (tmp_path / "alias").symlink_to(repo, target_is_directory=True)
    (tmp_path / "member").symlink_to(repo / "apps" / "api", target_is_directory=True)
    reference = without_root(tessan.scan(str(repo / "apps" / "api")))

    # Climbing follows the path as written: through `alias` up to `alias`.
    via_alias = tessan.scan(str(tmp_path / "alias" / "apps" / "api"))
    assert without_root(via_alias) == reference

    # A link straight to the member has no workspace above it: the member
    # alone is walked.
    via_member = tessan.scan(str(tmp_path / "member"))
    assert (via_member.upload_root, via_member.scan_origin, via_member.workspace) == (".", ".", None)
    assert [a.application_dir for a in via_member.applications] == ["."]

    # A working directory entered through a link is the directory itself.
    monkeypatch.chdir(tmp_path / "alias" / "apps" / "api")
    assert without_root(tessan.scan(".")) == reference


@pytest.mark.parametrize(
    "application_dir, codes",
    [
        ("app/..", []),  # the member itself
        ("", []),
        ("sub", ["TS502"]),  # apps/api/sub: files, but no application
        ("apps/web", ["TS500"]),  # taken below the given root, not the workspace root
    ],
)
def test_application_dir_is_relative_to_the_given_root(tmp_path, monkeypatch, application_dir, codes):
    uv_repo(tmp_path)
    monkeypatch.chdir(tmp_path / "repo" / "apps" / "api")
    for root in (".", str(tmp_path / "repo" / "apps" / "api")):
        result = tessan.scan(root, application_dir=application_dir)
        assert [d.code for d in result.diagnostics if d.code.startswith("TS50")] == codes
        assert [a.application_dir for a in result.applications] == ["apps/api", "apps/web"]


def test_analyze_of_the_workspace_root_agrees_with_scan_of_a_member(tmp_path):
    repo = uv_repo(tmp_path)
    write_tree(repo, {"pnpm-workspace.yaml": "packages:\n  - 'web/*'\n  - 'missing/*'\n", "web/ui/package.json": "{}"})
    # Hinting every Python file lets the FastAPI app search read what scan reads.
    outcome = drive_tree(repo, hints={"script_patterns": ["*.py"]})
    scanned = tessan.scan(str(repo / "web" / "ui"))
    assert (scanned.upload_root, scanned.scan_origin) == ("../..", "web/ui")
    assert findings(outcome.result) == findings(scanned)
    ws = scanned.workspace
    assert (ws.kind, ws.members) == ("mixed", [".", "apps/api", "apps/web", "web/ui"])
    assert [(d.code, d.path, d.message) for d in scanned.diagnostics if d.code.startswith("TS40")] == [
        ("TS402", ".", "workspace members glob `missing/*` matched nothing")
    ]


def test_node_workspace_from_a_member(tmp_path, monkeypatch):
    repo = tmp_path / "repo"
    write_tree(
        repo,
        {
            "package.json": json.dumps({"name": "root", "workspaces": ["packages/*", "!packages/legacy"]}),
            "packages/web/package.json": json.dumps({"name": "web", "dependencies": {"react": "18"}}),
            "packages/legacy/package.json": json.dumps({"name": "legacy"}),
        },
    )
    monkeypatch.chdir(repo / "packages" / "web")
    web = tessan.scan(".")
    assert (web.upload_root, web.scan_origin) == ("../..", "packages/web")
    assert web.workspace.members == [".", "packages/web"]
    monkeypatch.chdir(repo / "packages" / "legacy")
    legacy = tessan.scan(".")
    assert (legacy.upload_root, legacy.scan_origin, legacy.workspace) == (".", ".", None)


# Hostile trees: each must leave a scan that completes, with the stated root.
def test_unreadable_manifests_above_the_root(tmp_path):
    repo = uv_repo(tmp_path)
    os.mkfifo(repo / "apps" / "pyproject.toml")  # reading it must not block
    (repo / "apps" / "package.json").mkdir()
    (repo / "apps" / "pnpm-workspace.yaml").symlink_to(repo / "apps" / "pnpm-workspace.yaml")  # a loop
    result = tessan.scan(str(repo / "apps" / "api"))
    assert (result.upload_root, result.scan_origin) == ("../..", "apps/api")


def test_link_cycle_among_ancestors(tmp_path):
    repo = uv_repo(tmp_path)
    (repo / "apps" / "api" / "up").symlink_to("..", target_is_directory=True)
    deep = repo / "apps" / "api" / "up" / "api" / "up" / "api"
    result = tessan.scan(str(deep))
    # Lexically the nearest member directory with a manifest is apps/api.
    assert (result.upload_root, result.scan_origin) == ("../../../../../..", "apps/api/up/api/up/api")
    assert result.workspace.members == [".", "apps/api", "apps/web"]


def test_root_path_with_invalid_utf8(tmp_path):
    repo = uv_repo(tmp_path)
    name = os.fsdecode(b"x\xff")
    write_tree(repo / "apps" / name, {"pyproject.toml": FASTAPI.format("x")})
    root = str(repo / "apps" / name)
    result = tessan.scan(root)
    assert result.root == os.fsencode(root).decode("utf-8", "replace")
    assert (result.upload_root, result.scan_origin) == ("../..", "apps/x\ufffd")
